// The game's APK page: the download on the APK worker, its progress, the game-installing counter and the
// start of the game.

#include <mutex>

#include "base/log/log.h"
#include "base/tasks/runable.h"
#include "base/tasks/tick_count.h"
#include "install/launch/player_processes.h"
#include "install/setup/apk_stage.h"
#include "model/downloader_model.h"
#include "ui/boxes/run_actions.h"
#include "ui/kit/executor.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/player_arguments.h"
#include "ui/mainframe/progress_texts.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"

namespace mainframe {

// Interval of the counter timer that runs while the game installs.
constexpr unsigned kApkTimerMs = 500;
// Shortest gap between two progress updates posted to the window.
constexpr std::uint32_t kApkProgressGapMs = 1000;
constexpr int kStopWaitMs = 1000;

// The window's side of the APK worker. The worker holds it by shared pointer and reaches the window only
// through tasks posted under the window's key, which run only while the window lives.
struct ApkStageState : utility::CHttpDownloader::IHttpDownloadSink {
    ui::kit::Executor* runner = nullptr;
    QVDownloaderMainFrame* frame = nullptr;
    // The window's alive flag, shared, so the worker can test it after the window is deleted.
    std::shared_ptr<std::atomic<bool>> alive;
    utility::CHttpDownloader downloader;
    // Set on the window thread by stopApkStage; the worker reads it through the progress
    // callbacks' return value and the curl fallback.
    std::atomic<bool> cancel{false};
    // Worker thread only.
    std::uint32_t lastShown = 0;
    bool shownOnce = false;
    std::function<void(std::uint64_t done, std::uint64_t size)> showProgress;
    std::function<void(int value)> showCurlProgress;

    template <typename F>
    void post(F task) {
        // Posted under the frame as key, which OnDestroy later passes to runner->cancel; the alive
        // test also skips any task that still runs after the window is gone.
        if (runner)
            runner->post(frame, [alive = alive, task = std::move(task)] {
                if (*alive)
                    task();
            });
    }

    bool onDownloadProgress(const char*, size_t, int64_t received, int64_t total) override {
        const std::uint32_t now = base::tickCount();
        const bool complete = total > 0 && received >= total;
        // Posts at most about once a second, but always posts the first call and the completed
        // one. With ticks 1000, 1400 and 2100, it posts at 1000, skips 1400 (gap 400) and posts at
        // 2100. The unsigned difference stays correct across a tick wrap.
        if (shownOnce && now - lastShown < kApkProgressGapMs && !complete)
            return !cancel;
        shownOnce = true;
        lastShown = now;
        // Negative counts are sent as 0.
        const auto done = static_cast<std::uint64_t>(received < 0 ? 0 : received);
        const auto size = static_cast<std::uint64_t>(total < 0 ? 0 : total);
        post([show = showProgress, done, size] { show(done, size); });
        return !cancel;
    }
};

}  // namespace mainframe

void QVDownloaderMainFrame::startApkStage() {
    // Each start builds a new state; the hooks hold it by shared pointer, so it lives as long as
    // the worker that uses them.
    auto state = std::make_shared<mainframe::ApkStageState>();
    state->runner = ui::kit::executor();
    state->frame = this;
    state->alive = alive_;
    state->showProgress = [this](std::uint64_t done, std::uint64_t size) { showApkProgress(done, size); };
    state->showCurlProgress = [this](int value) {
        setProgressValue("apkinstallprogressbar", mainframe::apkCurlBar(value));
    };
    apkStage_ = state;
    // The worker receives its own copy of the app list and of the folder, so it does not read the
    // model's profile while running.
    const std::vector<AppInfo> apps = model_.profile().apps;
    apkCount_ = apps.size();
    QVDownloaderModel* model = &model_;

    install::ApkStageHooks hooks;
    // The worker's index is 0-based, while apkIndex_ is 1-based for the page's text.
    hooks.showApp = [state, this](size_t index) { state->post([this, index] { apkIndex_ = index + 1; }); };
    hooks.download = [state](const std::string& url, const std::string& path) {
        return state->downloader.download2file(url, path, utility::transfer::kApkCap, state.get());
    };
    hooks.downloadFallback = [state](const std::string& url, const std::string& path) {
        MRCurlDownloader curl;
        return curl.downloadFile(
            path, url,
            [state](int percent, double, double) {
                state->post([show = state->showCurlProgress, percent] { show(percent); });
            },
            utility::transfer::kApkCap, &state->cancel);
    };
    hooks.showInstalling = [state, this] { state->post([this] { showGameInstalling(); }); };
    // Unlike the other hooks, this one is not posted: it calls the model from the thread that runs
    // the hook.
    hooks.createShortcut = [model] { model->createApkShortCut(); };
    hooks.startPlayer = [state, this](const std::string& packageName) {
        state->post([this, packageName] { startGameAndQuit(packageName); });
    };
    const std::string folder = model_.installFolder;
    // Waits without limit for any earlier worker, so only one worker runs against apkStage_.
    apkWorker_.stop(WorkerThread::kInfinite);
    apkWorker_.start(
        makeRunable([apps, folder, hooks] { install::_threadDownloadApk(apps, folder, hooks); }));
}

void QVDownloaderMainFrame::stopApkStage() {
    // Cancels and shuts the downloader down first, so a blocking download returns within the
    // stop's 1000 ms wait.
    if (apkStage_) {
        apkStage_->cancel = true;
        apkStage_->downloader.shutdown();
    }
    apkWorker_.stop(mainframe::kStopWaitMs);
}

void QVDownloaderMainFrame::showApkProgress(std::uint64_t done, std::uint64_t size) {
    const mainframe::ApkProgressView view = mainframe::apkProgressView(done, size, apkIndex_, apkCount_);
    setLabel("apkinstallprogresslabel", view.label);
    setLabel("apkfilenamelabel", view.sizeText);
    setProgressValue("apkinstallprogressbar", view.bar);
    LOGT("QVDownloaderMainFrame::onDownloadProgress", "download apk progress: %d", view.percent);
}

void QVDownloaderMainFrame::showGameInstalling() {
    setLabel("apkinstallprogresslabel", mainframe::kInstallingGameText);
    setLabel("apkfilenamelabel", "1%");
    // Stops any running counter timer first, so a repeated call does not leave two timers.
    stopTimer(apkTimer_);
    if (auto* runner = ui::kit::executor())
        apkTimer_ = runner->setTimer(mainframe::kApkTimerMs, [this] { onApkTimer(); });
}

void QVDownloaderMainFrame::onApkTimer() {
    // apkInstallTick supplies the next counter value and whether to stop; the last value is still
    // shown on the tick that stops the timer.
    const mainframe::CounterStep step = mainframe::apkInstallTick(apkCounter_);
    apkCounter_ = step.next;
    if (step.stop)
        stopTimer(apkTimer_);
    setProgressValue("apkinstallprogressbar", step.shown);
    setLabel("apkfilenamelabel", std::to_string(step.shown) + "%");
}

void QVDownloaderMainFrame::startGameAndQuit(const std::string& packageName) {
    // Started directly from the APK page: no un-elevated attempt and no start report.
    install::startPlayerHidden(model_.installFolder, "package=" + utility::argumentValue(packageName));
    // The window is hidden before the run loop is ended.
    hide();
    msg::endRun(0);
}
