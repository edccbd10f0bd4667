#pragma once
// The thread count of a segmented download.

#include <atomic>

namespace download {

// Slower than this, the size request says the link is poor: one connection.
constexpr long long kSlowSizeRequestMs = 400;

// 2, or 1 when nothing is remembered (-1) and the size request took longer than kSlowSizeRequestMs,
// or the remembered count; then at most `processors` when there are two or more.
int chooseThreadCount(int remembered, long long sizeRequestMs, int processors);

// The count chosen for this machine's processors, logged, and remembered in `remembered`.
int calcThreadCount(std::atomic<int>& remembered, long long sizeRequestMs);

}  // namespace download
