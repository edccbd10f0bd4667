#pragma once
// The downloader's channel: the name its receiver is created under (the same text names the
// single-instance lock) and the codes other processes post to it.

#include <cstdint>

namespace utility {

inline constexpr char kDownloaderChannelName[] = "{2266E930-7040-4A6B-B7C8-E44663785cdd}";

// A second copy was started (both parameters 0): the first shows and raises its main window.
inline constexpr std::uint32_t kMsgAnotherCopyStarted = 11123;
// From the player installer: failed (WPARAM = its error code, a signed int), succeeded, progress
// (WPARAM = percent).
inline constexpr std::uint32_t kMsgInstallError = 11124;
inline constexpr std::uint32_t kMsgInstallSuccess = 11125;
inline constexpr std::uint32_t kMsgInstallProgress = 11126;

}  // namespace utility
