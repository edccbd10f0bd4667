/*
 * Runs the applications stage on a worker thread: each app is downloaded to a ".tmp" file beside
 * its final path, and that file is moved into place once it reaches kMinApkBytes. The console tool
 * in the install folder then sets the resolution and installs the APKs in list order. Window work,
 * downloads and shortcut creation all go through the hooks. The steps run strictly in sequence:
 * downloads, resolution, the installing display, installs, shortcut, then starting the player.
 */
#include "install/setup/apk_stage.h"

#include <chrono>
#include <thread>

#include "base/log/log.h"
#include "install/path/calc_install_path.h"
#include "install/setup/game_names.h"
#include "utility/command_line.h"
#include "utility/process.h"
#include "utility/transfer/fallback_chain.h"
#include "utility/ufile.h"

namespace install {
namespace {

constexpr char kTag[] = "QVDownloaderMainFrame::_threadDownloadApk";

std::string consoleTool(const std::string& installFolder) {
    return joinPath(installFolder, "qvconsole");
}

}  // namespace

std::string apkPath(const std::string& installFolder, const AppInfo& app) {
    return joinPath(installFolder, safeFileName(app.name) + (app.xapk ? ".xapk" : ".apk"));
}

void setResolution(const std::string& installFolder, const std::string& resolution) {
    if (resolution.empty())
        return;
    utility::process::execute(consoleTool(installFolder),
                              "modify --index 0 --resolution " + utility::quoteArgument(resolution), false,
                              utility::process::kInfinite);
}

void _threadDownloadApk(const std::vector<AppInfo>& apps, const std::string& installFolder,
                        const ApkStageHooks& hooks) {
    // The last non-empty resolution in the list wins; an app without one leaves an earlier value
    // in place.
    std::string resolution;
    for (size_t i = 0; i < apps.size(); ++i) {
        const AppInfo& app = apps[i];
        hooks.showApp(i);
        const std::string path = apkPath(installFolder, app);
        if (!app.resolution.empty())
            resolution = app.resolution;
        const std::string temporary = path + ".tmp";
        // A leftover partial file from an earlier run is removed, so that its bytes cannot count
        // toward the size check below.
        utility::ufile::removeFile(temporary);
        LOGT(kTag, "apkPath:%s", temporary.c_str());
        using utility::transfer::Stack;
        // The chain lists two platform attempts and then one libcurl attempt on the same URL; both
        // hook lambdas write to the temporary path.
        utility::transfer::runFallbackChain(
            kTag,
            {{Stack::kPlatform, app.downloadUrl},
             {Stack::kPlatform, app.downloadUrl, "download apk error. try"},
             {Stack::kCurl, app.downloadUrl, "download apk by mrcurl"}},
            {[&](const std::string& url) { return hooks.download(url, temporary); },
             [&](const std::string& url) { return hooks.downloadFallback(url, temporary); }});
        std::uint64_t size = 0;
        utility::ufile::getFileSize(temporary, size);
        LOGT(kTag, "apk size:%ld", static_cast<long>(size));
        // A file under 1048576 bytes stays as the temporary file and never replaces an existing
        // APK; a failed size read leaves size at 0 and so skips the move.
        if (size >= kMinApkBytes)
            utility::ufile::moveFile(temporary, path,
                                     utility::ufile::kMoveReplaceExisting | utility::ufile::kMoveCopyAllowed);
    }
    if (!resolution.empty()) {
        LOGT(kTag, "setup resolution %s", resolution.c_str());
        setResolution(installFolder, resolution);
    }
    hooks.showInstalling();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string packageName;
    for (const AppInfo& app : apps) {
        utility::process::execute(consoleTool(installFolder),
                                  "installapk --index 0 --filename " +
                                      utility::quoteArgument(apkPath(installFolder, app)) + " --wait --hide",
                                  false, kApkInstallWaitMs);
        // Each pass overwrites the name, so the player is started on the last app's package.
        packageName = app.packageName;
    }
    hooks.createShortcut();
    hooks.startPlayer(packageName);
}

}  // namespace install
