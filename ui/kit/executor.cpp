/*
 * Holds the process-wide executor pointer; release and acquire make a stored executor visible
 * across threads.
 */
#include "ui/kit/executor.h"

#include <atomic>

namespace ui::kit {

namespace {
std::atomic<Executor*> g_executor{nullptr};
}

void setExecutor(Executor* executor) {
    g_executor.store(executor, std::memory_order_release);
}

Executor* executor() {
    return g_executor.load(std::memory_order_acquire);
}

}  // namespace ui::kit
