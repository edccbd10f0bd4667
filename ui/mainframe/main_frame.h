#pragma once
// QVDownloaderMainFrame: the installer's one main window. It starts the model's work when the user presses
// Install and follows it through the model's callbacks: progress, installation, the game's APK page, and
// the boxes of every failure.
//
// Window thread only. The object deletes itself when its window is destroyed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/tasks/worker_thread.h"
#include "install/path/drive_probe.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/kit/window.h"
#include "utility/unique_fd.h"

class QVDownloaderModel;
namespace mainframe {
struct ApkStageState;
}

struct MainFrameSettings {
    std::string homepageUrl;  // getHomepageUrl
    std::string licenceUrl;   // homepage host + "/mry/xukeXieyi.html"
    std::string customerServiceUrl;
    std::string cloudStoreUrl;  // download host + the cloud store installer path
};

class QVDownloaderMainFrame : public ui::kit::Window {
  public:
    // Builds the window from "mainframe.xml" (a layout that cannot be loaded ends the process), runs
    // InitWindow, creates the screen window (create()) and centres it; not yet shown. The object deletes
    // itself when its window is destroyed: it runs the destroy callback first, then msg::endRun(0).
    static QVDownloaderMainFrame* create(QVDownloaderModel& model, MainFrameSettings settings);
    void setDestroyCallback(std::function<void()> callback) { destroyCallback_ = std::move(callback); }
    // From the controller's hardware query.
    void onVTStatus(bool vtEnabled, const std::string& boardProduct, const std::string& boardMaker);
    // After an installer error: stops the progress timer; sets installEnded, failureShown, quitOnClose.
    void enterFailedState();
    // The 32-bit switch window, opened from the controller's 32-bit box.
    void openTo32PlayerFrame();
    void selectPage(int index);
    int currentPage() const { return currentPage_; }

    // State the controller and tests read.
    bool installStarted() const { return installStarted_; }
    bool installEnded() const { return installEnded_; }
    bool failureShown() const { return failureShown_; }
    bool quitOnClose() const { return quitOnClose_; }
    bool environmentReady() const { return environmentReady_; }
    bool installRequested() const { return installRequested_; }
    bool customPathShown() const { return customPathShown_; }

  private:
    QVDownloaderMainFrame(QVDownloaderModel& model, MainFrameSettings settings);
    ~QVDownloaderMainFrame() override;

    // main_frame.cpp: the window, its event table, close and destroy.
    void InitWindow();
    bool onNotify(const ui::kit::Notification& n);
    bool onCloseRequest();
    void OnDestroy();
    void onSize(ui::kit::Size clientSize) override;
    void refreshTitle();
    void refreshInstallButton();
    void hidePathRow();
    void measureLicenceRow();
    void openLink(const std::string& url);
    void startPlayerAndQuit();
    void hideSwitchWindow();
    void setLabel(const char* name, const std::string& text);
    void setVisible(const char* name, bool visible);
    // Dims the window behind a box through "boxLayout".
    msg::Overlay overlay();
    // Dims the window while `box` (a window of its own, not a catalogue box) is open.
    void dimUnder(ui::kit::Window* box);
    // One box more or less over the window: it stays dimmed while any is open.
    void dim(bool more);
    void setProgressValue(const char* name, int value);
    void stopTimer(int& id);

    // install_action.cpp: the Install action and the path row.
    void onInstall();
    void startInstallation();
    void showPathRow();
    void slideStep();
    void onPathTyped();
    void onBrowse();
    void browseFolder();
    void changePathClac(bool silent, const std::string& path);
    void applyInstallPath(const std::string& path);

    // progress_callbacks.cpp: the model's callbacks and what they show.
    void installModelCallbacks();
    void onDownloadProgress(int percent, std::uint64_t downloaded, std::uint64_t total);
    void onPackageReady(utility::UniqueFd package);
    void onFakeProgressTick();
    void onInstallFinished(bool installed);
    void onGameLook(const std::string& background, const std::string& icon, const std::string& name);
    void onPlayerRunning(bool running);
    void onNetFailure();
    void onDownloadFailed(const std::string& reason);
    void onInstallResult(int code);
    void restartPlayerCheck();
    void switchToMirelo5();
    void setEnvironmentReady();

    // apk_page.cpp: the game's APK page.
    void startApkStage();
    void stopApkStage();
    void showApkProgress(std::uint64_t done, std::uint64_t size);
    void showGameInstalling();
    void onApkTimer();
    void startGameAndQuit(const std::string& packageName);

    QVDownloaderModel& model_;
    MainFrameSettings settings_;
    std::function<void()> destroyCallback_;
    std::shared_ptr<const install::IDriveProbe> probe_ = install::linuxDriveProbe();

    int currentPage_ = 0;
    int fakeProgress_ = 3;
    bool customPathShown_ = false;
    bool installStarted_ = false;
    bool quitOnClose_ = false;
    bool failureShown_ = false;
    // The package size the download announced, for the local write failure's text.
    std::uint64_t packageBytes_ = 0;
    bool installEnded_ = false;
    bool environmentReady_ = false;
    bool installRequested_ = false;
    int licenceRowWidth_ = 0;
    int slideTimer_ = 0;
    int slideStep_ = 0;
    int titleTimer_ = 0;
    int progressTimer_ = 0;
    int apkTimer_ = 0;
    // The place of the game being downloaded on the APK page in the list (1-based).
    std::size_t apkIndex_ = 1;
    std::size_t apkCount_ = 0;
    int apkCounter_ = 0;
    // What the APK worker shares with the window; it outlives the window when the worker does.
    std::shared_ptr<mainframe::ApkStageState> apkStage_;
    WorkerThread apkWorker_;
    // False once the window is gone: the model's callbacks and the tasks posted from other threads read it.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    int dimmingBoxes_ = 0;
};
