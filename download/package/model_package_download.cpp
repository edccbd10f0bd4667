/*
 * Drives the package download of QVDownloaderModel. startDownloadPlayerEx polls on a timer until a
 * package URL is known or the wait runs out. realDownloadPlayer then hands over a cached package
 * whose signature verifies, or starts the worker thread. _threadDownloadPlayer tries the platform
 * and curl segmented downloaders on the main and spare URLs, verifies the joined file and posts
 * the ready or failed callback to the UI thread. The file-scope percent, folder and tick variables
 * are shared by every model in the process.
 */
#include <filesystem>
#include <optional>
#include <utility>

#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "config/config_imp.h"
#include "download/package/package_rules.h"
#include "download/segmented/mul_curl_downloader.h"
#include "download/segmented/mul_http_downloader.h"
#include "download/signature/package_signature.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "report/upload/failure_reports.h"
#include "utility/network_state.h"
#include "utility/transfer/fallback_chain.h"
#include "utility/transfer/transfer_rules.h"
#include "utility/ufile.h"

namespace {

// The interval at which the wait timer in startDownloadPlayerEx checks for the URL.
constexpr unsigned kWaitTickMs = 1000;
// How long the download holds back when the system reports no connection; then it tries anyway.
constexpr int kOfflinePauseMs = 1000;

// Process-wide, as the window shows one download at a time.
int lastHttpPercent = 0;
int lastCurlPercent = 0;
std::string lastSavedFolder;
// Counted across calls and never reset here, so any wait after the first ends at its first tick.
int waitTicks = 0;

// Logs only changes of the percent, passes the progress on and records the folder of the unfinished
// download once it changes. Runs on the window thread.
download::SegmentedProgress progressRelay(QVDownloaderModel& model, bool curl) {
    return [&model, curl](int percent, std::uint64_t fileSize, std::uint64_t downloaded) {
        // Each stack keeps its own last percent, so after a switch to curl its first percent is
        // logged again.
        int& last = curl ? lastCurlPercent : lastHttpPercent;
        if (percent != last) {
            if (curl)
                LOGP("curl progress %d", percent);
            else
                LOGP("wininet progress %d", percent);
            last = percent;
        }
        if (model.progressCallback)
            model.progressCallback(percent, downloaded, fileSize);
        // The player path is saved only when the folder differs from the last one saved, not on
        // every progress call.
        if (model.installFolder != lastSavedFolder) {
            ConfigImp::instance().savePlayerPath(model.installFolder);
            lastSavedFolder = model.installFolder;
        }
    };
}

std::optional<download::VerifiedPackage> openPackage(const std::string& path,
                                                     const std::vector<std::string>& anchors) {
    std::string why;
    // The refusal reason goes only to the log; callers see just an empty optional.
    auto package = download::openVerifiedPackage(path, anchors, &why);
    if (!package)
        LOGP("package refused: %s", why.c_str());
    return package;
}

}  // namespace

std::string QVDownloaderModel::packageFilePath() const {
    // The path follows installFolder and the active config's version, so it changes whenever
    // either changes between calls.
    return ConfigImp::instance().getPackageFilePath(installFolder, activeConfig().ver);
}

void QVDownloaderModel::startDownloadPlayerEx() {
    runState = RunState::Downloading;
    // With a URL already known the download starts at once; otherwise a one-second timer polls.
    if (!activeConfig().url.empty()) {
        MRReporter::instance().report("downloader_start_install_success");
        realDownloadPlayer();
        return;
    }
    LOGP("start downloader. bug getting player url");
    // The window tells the user that the package is still being looked up.
    if (progressCallback)
        progressCallback(-1, 0, 0);
    waitTimer.start(kWaitTickMs, makeRunable([this] {
                        // With waitTicks at 0 and no URL, the first tick returns. The next tick,
                        // about two seconds in, goes on whether or not a URL arrived.
                        if (!download::waitIsOver(waitTicks++, !activeConfig().url.empty()))
                            return;
                        // The config thread is stopped before playerConfig is filled in under its
                        // lock.
                        configThread.stop(1000);
                        {
                            std::lock_guard<std::mutex> lock(playerConfigLock);
                            // If either URL is missing, both are set to the default, so the spare
                            // is never empty.
                            if (playerConfig.url.empty() || playerConfig.url_spare.empty()) {
                                playerConfig.url = ConfigImp::instance().getDefaultPackageUrl();
                                playerConfig.url_spare = playerConfig.url;
                            }
                        }
                        realDownloadPlayer();
                        // The timer stops once realDownloadPlayer has either handed over the cache
                        // or started the worker thread.
                        waitTimer.stop();
                    }));
}

void QVDownloaderModel::realDownloadPlayer() {
    const std::string path = packageFilePath();
    if (!utility::ufile::exists(path)) {
        LOGP("no cache");
    } else {
        LOGP("installer has downloaded");
        // A cached file that fails verification is deleted, so the download below does not reuse
        // it.
        if (auto package = openPackage(path, trustAnchors)) {
            LOGP("file sign ok");
            if (packageReadyCallback)
                packageReadyCallback(std::move(package->fd));
            return;
        }
        utility::ufile::removeFile(path);
    }
    // An earlier download thread is stopped, with no time limit, before a new one starts, so two
    // threads never write the package file at once.
    downloadThread.stop(WorkerThread::kInfinite);
    downloadThread.start(
        new MemberFuncRunable<QVDownloaderModel>(this, &QVDownloaderModel::_threadDownloadPlayer));
}

void QVDownloaderModel::_threadDownloadPlayer() {
    LOGP("_threadDownloadPlayer by ie");
    if (!utility::ufile::exists(installFolder))
        utility::ufile::makeDir(installFolder);
    if (!utility::networkAvailable())
        downloadThread.waitForStop(kOfflinePauseMs);
    // The urls as they stand when the download starts.
    const PlayerConfig config = activeConfig();
    // Both downloader lambdas write into the same error and errorDetail, so the failure reason
    // carries the codes of the last step that set them.
    int error = 0;
    int errorDetail = 0;
    std::string errorText;
    // Part files an earlier run left of this very package are resumed (they are bound to its size and
    // version); a disk that cannot be written is not helped by another method or mirror.
    using utility::transfer::Stack;
    // Steps run in the listed order. The last lambda turns false once exitFlag is set or a step
    // reported the local write error, and then stops the chain from going on.
    bool ok = utility::transfer::runFallbackChain(
        "QVDownloaderModel::_threadDownloadPlayer",
        {{Stack::kPlatform, config.url},
         {Stack::kPlatform, config.url_spare, "download by spare"},
         {Stack::kCurl, config.url, "download by curl"},
         {Stack::kCurl, config.url_spare, "download by curl spare"}},
        {[&](const std::string& url) { return _downloadByHttpMultiThread(url, true, error, errorDetail); },
         [&](const std::string& url) {
             return _downloadByCurlMultiThread(url, error, errorDetail, errorText);
         }},
        [&] { return !exitFlag && error != utility::transfer::kLocalWriteError; });
    // On exit nothing is posted to the window, neither success nor failure.
    if (exitFlag)
        return;
    std::optional<download::VerifiedPackage> package;
    // The joined file is verified again. A refused package is deleted and reported with
    // kRefusedPackageError and detail 0, so the reason reads "-70_0".
    if (ok) {
        package = openPackage(packageFilePath(), trustAnchors);
        if (!package) {
            utility::ufile::removeFile(packageFilePath());
            ok = false;
            error = download::kRefusedPackageError;
            errorDetail = 0;
        }
    }
    if (ok) {
        // The descriptor moves into the posted task, so the UI thread owns it; mutable lets the
        // lambda move it on to the callback.
        postToUi(makeRunable([this, fd = std::move(package->fd)]() mutable {
            if (packageReadyCallback)
                packageReadyCallback(std::move(fd));
        }));
    } else {
        // The reason is computed on this thread and captured by value. The callback and the report
        // with logs then run on the UI thread.
        postToUi(makeRunable([this, reason = download::downloadFailureReason(error, errorDetail)] {
            if (downloadFailedCallback)
                downloadFailedCallback(reason);
            report::reportDownloadFailWithLogs(reason, pcid);
        }));
    }
    LOGP("download finished, success = %d, ", ok ? 1 : 0);
}

bool QVDownloaderModel::_downloadByHttpMultiThread(const std::string& url, bool resumeFlag, int& error,
                                                   int& errorDetail) {
    // Each attempt builds a fresh downloader that shares the model's exitFlag and threadCount, so
    // setting the flag on the model ends the running transfer.
    MRMulHttpDownloader downloader({exitFlag, threadCount});
    downloader.setProgressCallback(progressRelay(*this, false));
    return downloader.downloadFile(url, packageFilePath(), resumeFlag, error, errorDetail);
}

bool QVDownloaderModel::_downloadByCurlMultiThread(const std::string& url, int& error, int& errorDetail,
                                                   std::string& errorText) {
    MRMulCurlDownloader downloader({exitFlag, threadCount});
    downloader.setProgressCallback(progressRelay(*this, true));
    const bool ok = downloader.downloadFile(url, packageFilePath(), true, error, errorDetail);
    // The text is taken on success too, so it may hold libcurl's text from a part that failed and
    // was retried.
    errorText = downloader.lastErrorText();
    return ok;
}

bool QVDownloaderModel::isInstallPackageIsRight() const {
    // Checks the ".curl" sibling of the package path, not the package itself, against the minimum
    // size.
    return download::isPackageWhole(packageFilePath() + ".curl");
}
