/*
 * Monotonic milliseconds cut to their low 32 bits, so the count wraps about every 49.7 days.
 */
#include "base/tasks/tick_count.h"

#include <chrono>

namespace base {

std::uint32_t tickCount() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace base
