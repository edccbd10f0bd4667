#pragma once

#include <cstdint>

namespace base {

// Milliseconds of the monotonic clock, wrapping at 32 bits like a tick count.
std::uint32_t tickCount();

}  // namespace base
