#pragma once
// What a failed package download tells the user. Transfer failures keep the download error box ("check
// your network"); a package that arrived but is not the publisher's, and a download that could not write
// the install folder, get boxes and texts of their own: the network is not their cause.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/kit/window.h"

namespace msg {

enum class DownloadFailureKind { Network, RefusedPackage, LocalWrite };

// The kind a download failure reason "<error>_<detail>" names: error -70 is a package refused by its
// signature check, error -60 a failed local write (detail: errno); anything else is the transfer's.
DownloadFailureKind downloadFailureKind(const std::string& reason);

struct LocalWriteFailure {
    std::string folder;
    // errno of the failed write (detail of the reason).
    int error = 0;
    // Size of the whole package, 0 when the download never learnt it.
    std::uint64_t packageBytes = 0;
    std::optional<std::uint64_t> freeBytes;
};

// The box text (skin markup) for a failed write: the folder, and for a full disk how much is missing.
std::string localWriteFailureText(const LocalWriteFailure& failure);
// Free bytes for an ordinary user on the file system that holds `folder` (or its nearest existing parent).
std::optional<std::uint64_t> freeBytesAt(const std::string& folder);

// Opens the box for `reason` over `owner`. `result` gets true on "重试"; quitting ends the run; the
// download error box's browser link opens `packageUrl()`.
ui::kit::Window* showDownloadFailure(ui::kit::Window* owner, const std::string& reason,
                                     const std::string& folder, std::uint64_t packageBytes,
                                     std::function<std::string()> packageUrl,
                                     std::function<void(bool retry)> result);

}  // namespace msg
