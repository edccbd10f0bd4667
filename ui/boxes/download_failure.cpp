/*
 * Sorts a download failure reason by its prefix. Network failures go to DownloaderErrorBox; the
 * other kinds get a two-button box of their own. For a failed local write, it reads the errno
 * after the prefix and measures free space at the folder with statvfs. It then fills the skin
 * text's {missing}, {free}, {error} and {folder} placeholders. Quitting ends the run with code 0;
 * retrying hands true to the caller's result.
 */
#include "ui/boxes/download_failure.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/log/log.h"
#include "ui/boxes/box_builders.h"
#include "ui/boxes/box_text.h"
#include "ui/boxes/downloader_error_box.h"
#include "ui/boxes/run_actions.h"
#include "ui/resources/skin_resources.h"

namespace msg {
namespace {

using ui::resources::textById;

constexpr char kRefusedPrefix[] = "-70_";
constexpr char kLocalWritePrefix[] = "-60_";

bool startsWith(const std::string& text, const char* prefix) {
    // rfind from position 0 can only match at the very start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

std::string sizeText(std::uint64_t bytes) {
    char text[32];
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    if (mib >= 1024.0)
        std::snprintf(text, sizeof text, "%.1f GB", mib / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.0f MB", mib < 1.0 ? 1.0 : mib);
    return text;
}

// Every "{name}" of `text` replaced by `value`.
void fill(std::string& text, const std::string& name, const std::string& value) {
    const std::string token = "{" + name + "}";
    // The search resumes after the inserted value, so a value that itself contains the token is
    // not replaced again and the loop ends.
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

}  // namespace

DownloadFailureKind downloadFailureKind(const std::string& reason) {
    if (startsWith(reason, kRefusedPrefix))
        return DownloadFailureKind::RefusedPackage;
    if (startsWith(reason, kLocalWritePrefix))
        return DownloadFailureKind::LocalWrite;
    return DownloadFailureKind::Network;
}

std::optional<std::uint64_t> freeBytesAt(const std::string& folder) {
    std::error_code ignored;
    // An empty folder is measured at the root.
    std::filesystem::path at = folder.empty() ? std::filesystem::path("/") : std::filesystem::path(folder);
    // Climbs to the nearest existing ancestor; the loop stops where a path is its own parent, as
    // the root is.
    while (!std::filesystem::exists(at, ignored) && at.has_parent_path() && at != at.parent_path())
        at = at.parent_path();
    struct statvfs fs {};
    if (::statvfs(at.c_str(), &fs) != 0)
        return std::nullopt;
    // f_bavail counts the blocks an unprivileged user may still use, so root-reserved space is
    // left out.
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::string localWriteFailureText(const LocalWriteFailure& failure) {
    const bool full = failure.error == ENOSPC || failure.error == EDQUOT;
    std::string text;
    // The missing amount is named only when free space is known and the package is larger.
    // Example: a 5 GiB package with 3 GiB free gives missing "2.0 GB" and free "3.0 GB". A
    // packageBytes of 0 never passes and gets the unknown-size text.
    if (full && failure.freeBytes && failure.packageBytes > *failure.freeBytes) {
        text = textById("download_disk_full");
        fill(text, "missing", sizeText(failure.packageBytes - *failure.freeBytes));
        fill(text, "free", sizeText(*failure.freeBytes));
    } else if (full) {
        text = textById("download_disk_full_unknown");
    } else {
        text = textById("download_write_failed");
        fill(text, "error", literalBoxText(std::strerror(failure.error)));
    }
    // The folder is filled last, in every branch.
    fill(text, "folder", literalBoxText(failure.folder));
    return text;
}

ui::kit::Window* showDownloadFailure(ui::kit::Window* owner, const std::string& reason,
                                     const std::string& folder, std::uint64_t packageBytes,
                                     std::function<std::string()> packageUrl,
                                     std::function<void(bool retry)> result) {
    const DownloadFailureKind kind = downloadFailureKind(reason);
    if (kind == DownloadFailureKind::Network)
        return DownloaderErrorBox::open(owner, std::move(packageUrl), std::move(result));
    std::string title;
    std::string text;
    if (kind == DownloadFailureKind::RefusedPackage) {
        title = textById("download_refused_title");
        text = textById("download_refused_package");
    } else {
        // atoi reads the digits after "-60_"; a detail that is not a number gives errno 0.
        LocalWriteFailure failure{folder, std::atoi(reason.c_str() + std::strlen(kLocalWritePrefix)),
                                  packageBytes, freeBytesAt(folder)};
        title = textById("download_write_title");
        text = localWriteFailureText(failure);
    }
    LOGP("download failed (%s): %s", reason.c_str(), text.c_str());
    const std::function<void()> quit = [] { endRun(0); };
    // One quit action serves both the button and the close button; retrying runs result only with
    // true.
    return showTwoButtonNoticeBox(owner, title, text, {"退出", quit, false},
                                  {"重试", [result] { result(true); }, true}, quit);
}

}  // namespace msg
