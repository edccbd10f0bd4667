#pragma once
// QVDownloaderImpl: the frame around one run. It refuses a second copy, opens the main window and checks
// the system, receives the installer's messages on the channel, starts the configuration worker, and at
// the end hides the windows, lets the model clean up and stops the reporter. The work that the window
// does not need (configuration, start event, hardware query, storing the identity) waits for its first
// frame, so that on a busy machine it does not compete with it.
//
// Window thread only, except where noted.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/controller/controller_settings.h"
#include "base/tasks/worker_thread.h"
#include "utility/ipc/window_ipc.h"

class MRReporter;
class QVDownloaderModel;
class QVDownloaderMainFrame;

class QVDownloaderImpl : public utility::IWindowIPCHandle {
  public:
    QVDownloaderImpl(QVDownloaderModel& model, MRReporter& reporter, controller::ControllerSettings settings);
    ~QVDownloaderImpl();
    QVDownloaderImpl(const QVDownloaderImpl&) = delete;
    QVDownloaderImpl& operator=(const QVDownloaderImpl&) = delete;

    // The start of a run; false when another copy runs (it has been asked to come to the front) and the
    // main loop is not to be entered.
    bool entrance();
    // Creates the main window the first time, shows and raises it, then checks the system: the
    // old-system box, the 32-bit box, or the hardware query on a worker.
    void showMainFrame();
    void onHandleWindowIPC(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam) override;
    void onHandleWindowIPCText(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam,
                               const std::string& text) override;
    // Once, after the main loop or instead of it: hides the windows, stops the hardware query, cleans up
    // the model, stops the reporter.
    void shutdown();

    // Null until shown and again once the window has destroyed itself.
    QVDownloaderMainFrame* mainFrame() const { return mainFrame_; }

  private:
    // Shows and raises the existing main window and its boxes, presenting it with `activationToken`
    // ("" for none).
    void bringMainFrameForward(const std::string& activationToken);
    // Runs `task` once the main window has shown its first frame (at once without a main window).
    void afterFirstFrame(std::function<void()> task);
    // The identity's sealed copy, when a new one waits, stored on a worker.
    void storeIdentity();
    void startHardwareQuery();
    void onHardwareStatus(const controller::HardwareStatus& status);
    void onInstallError(int errorCode);
    void openHelpPage();
    void closeMainFrame();
    // Wraps a window-thread action so that it does nothing once this controller is gone.
    std::function<void()> guarded(std::function<void(QVDownloaderImpl&)> action) const;

    QVDownloaderModel& model_;
    MRReporter& reporter_;
    controller::ControllerSettings settings_;
    QVDownloaderMainFrame* mainFrame_ = nullptr;
    utility::WindowIPC channel_;
    bool shutDown_ = false;
    // Boxes and the hardware query hold it weakly.
    std::shared_ptr<QVDownloaderImpl*> self_;
    // Runs the hardware query; stopped by the shutdown.
    WorkerThread hardwareThread_;
    // Stores the identity; the shutdown waits for it.
    WorkerThread identityThread_;
};
