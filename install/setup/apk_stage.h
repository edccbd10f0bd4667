#pragma once
// The applications stage: download each APK, set the resolution, install them through the player's
// console tool, create the game's launcher, then start the player on the game.

#include <functional>
#include <string>
#include <vector>

#include "model/app_info.h"

namespace install {

// Files smaller than this are never taken as a downloaded APK.
inline constexpr std::uint64_t kMinApkBytes = 1048576;
inline constexpr unsigned kApkInstallWaitMs = 120000;

// Install folder + the made-safe name + ".apk" (".xapk" for a bundle).
std::string apkPath(const std::string& installFolder, const AppInfo& app);

// The console tool's resolution command; nothing for an empty resolution.
void setResolution(const std::string& installFolder, const std::string& resolution);

struct ApkStageHooks {
    // Shows application `index` in the window (posted to the window thread).
    std::function<void(size_t index)> showApp;
    // Downloads `url` to `path` through the window's platform downloader with its progress; then libcurl.
    std::function<bool(const std::string& url, const std::string& path)> download;
    std::function<bool(const std::string& url, const std::string& path)> downloadFallback;
    // Switches the window to its game-installing display (posted).
    std::function<void()> showInstalling;
    // Creates the game's launcher.
    std::function<void()> createShortcut;
    // Starts the player on `packageName` and ends the installer (posted).
    std::function<void(const std::string& packageName)> startPlayer;
};

void _threadDownloadApk(const std::vector<AppInfo>& apps, const std::string& installFolder,
                        const ApkStageHooks& hooks);

}  // namespace install
