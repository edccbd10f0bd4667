/*
 * Drives one run on the window thread. entrance refuses a second copy; otherwise it shows the main
 * window, opens the message channel and defers start-up work to the first frame. showMainFrame
 * checks the system and either shows a refusal box or starts the hardware query on a worker, whose
 * result returns through postToUi. Installer messages arrive on the channel through
 * onHandleWindowIPC. Callbacks that may outlive the controller reach it only through weak copies
 * of self_. shutdown stops the workers, stores the identity, cleans up the model and stops the
 * reporter, in that order.
 */
#include "app/controller/qv_downloader_impl.h"

#include <gtk/gtk.h>

#include <string>

#include "app/controller/model_cleanup.h"
#include "app/controller/system_check.h"
#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "report/upload/failure_reports.h"
#include "report/upload/log_upload.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/run_actions.h"
#include "ui/boxes/user_cancel.h"
#include "ui/kit/native_window.h"
#include "ui/mainframe/main_frame.h"
#include "utility/file_read.h"
#include "utility/ipc/channel_codes.h"
#include "utility/window_actions.h"

namespace {

// The shutdown's bound on the wait for the hardware query, as for the model's workers.
constexpr int kHardwareStopMs = 1000;

// The folder of the running program, with its last separator.
std::string programFolder() {
    const std::string path = utility::ownExecutablePath();
    const std::size_t slash = path.rfind('/');
    // Keeps the trailing slash: "/opt/x/bin/player" gives "/opt/x/bin/", and a path without a
    // slash gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// self_ points at this object and dies with it, which turns every weak copy taken by guarded or
// startHardwareQuery into a no-op.
QVDownloaderImpl::QVDownloaderImpl(QVDownloaderModel& model, MRReporter& reporter,
                                   controller::ControllerSettings settings)
    : model_(model),
      reporter_(reporter),
      settings_(std::move(settings)),
      self_(std::make_shared<QVDownloaderImpl*>(this)) {}

QVDownloaderImpl::~QVDownloaderImpl() {
    // Without this, the window, destroyed later, would call back into this freed controller to
    // null its pointer.
    if (mainFrame_)
        mainFrame_->setDestroyCallback({});
}

std::function<void()> QVDownloaderImpl::guarded(std::function<void(QVDownloaderImpl&)> action) const {
    return [self = std::weak_ptr<QVDownloaderImpl*>(self_), action = std::move(action)] {
        // The weak copy is locked on each call, so an action that runs after the controller is
        // gone does nothing.
        if (auto alive = self.lock())
            action(**alive);
    };
}

bool QVDownloaderImpl::entrance() {
    // A second copy returns before any window or channel exists, so main skips the loop and only
    // runs shutdown.
    if (model_.popupExistPwnd()) {
        LOGP("It's exist");
        return false;
    }
    LOGP("player path is %s", programFolder().c_str());
    showMainFrame();
    channel_.create(utility::kDownloaderChannelName, this);
    // Deferred so that storing the identity, the player-URL request and the start event do not
    // compete with the first frame.
    afterFirstFrame(guarded([](QVDownloaderImpl& self) {
        self.storeIdentity();
        self.model_.startGetPlayerUrl();
        self.reporter_.report(
            "start_download", [exeName = self.model_.exeName](rapidjson::Value& properties,
                                                              rapidjson::Document::AllocatorType& allocator) {
                properties.AddMember("ext_field", rapidjson::Value(exeName.c_str(), allocator), allocator);
            });
    }));
    return true;
}

void QVDownloaderImpl::afterFirstFrame(std::function<void()> task) {
    if (mainFrame_) {
        mainFrame_->afterFirstFrame(std::move(task));
    } else {
        // With no main window there is no frame to wait for, so the task runs synchronously here.
        task();
    }
}

void QVDownloaderImpl::storeIdentity() {
    // An empty function means no identity write is waiting, and then no worker starts.
    if (std::function<void()> write = ConfigImp::instance().takePCIDWrite())
        identityThread_.start(makeRunable(std::move(write)));
}

void QVDownloaderImpl::showMainFrame() {
    LOGP("player, create main window...");
    if (!mainFrame_) {
        // Created once; the destroy callback below resets mainFrame_, so a call after the window
        // has closed creates a new one.
        mainFrame_ = QVDownloaderMainFrame::create(model_, settings_.mainFrame);
        if (!mainFrame_) {
            // Without a window nothing is raised and the system is not checked.
            LOGP("main window not created");
            return;
        }
        mainFrame_->setDestroyCallback([this] { mainFrame_ = nullptr; });
    }
    bringMainFrameForward({});

    // The check runs on every call, including each "another copy started" message, so the hardware
    // query may be started again.
    switch (controller::checkSystem(ConfigImp::instance().editionType())) {
        case controller::SystemVerdict::OldSystem:
            // The given action reports the cancel as "win_xp" and then closes the main window.
            msg::showOldSystemBox(mainFrame_, guarded([](QVDownloaderImpl& self) {
                                      msg::reportUserCancel(self.reporter_, {"win_xp", "UN_DL"});
                                      self.closeMainFrame();
                                  }));
            return;
        case controller::SystemVerdict::Refused32Bit:
            // The first action moves the window to the 32-bit player frame; the second only
            // reports the cancel as "win_32".
            msg::show32BitSystemBox(mainFrame_, guarded([](QVDownloaderImpl& self) {
                                        if (self.mainFrame_)
                                            self.mainFrame_->openTo32PlayerFrame();
                                    }),
                                    guarded([](QVDownloaderImpl& self) {
                                        msg::reportUserCancel(self.reporter_, {"win_32", "UN_DL"});
                                    }));
            return;
        case controller::SystemVerdict::Supported:
            afterFirstFrame(guarded([](QVDownloaderImpl& self) { self.startHardwareQuery(); }));
            return;
    }
}

void QVDownloaderImpl::bringMainFrameForward(const std::string& activationToken) {
    // Showing with activation presents the window already.
    mainFrame_->show(true);
    // native() can be null; the window is then shown but not brought to the front.
    if (mainFrame_->native())
        utility::usystem::bringToFront(GTK_WINDOW(mainFrame_->native()->toplevel()), activationToken);
    // Boxes stay above the window that owns them, as a window manager keeps them.
    msg::raiseOpenBoxes();
}

void QVDownloaderImpl::startHardwareQuery() {
    // The job touches only its own copies, the log and the dispatcher; its result finds this controller
    // (and its window) only through the weak reference. A query still running (the window shown again
    // meanwhile) is waited for: it only reads a few system files.
    hardwareThread_.stop(WorkerThread::kInfinite);
    hardwareThread_.start(
        makeRunable([sources = settings_.hardware, self = std::weak_ptr<QVDownloaderImpl*>(self_)] {
            const controller::HardwareStatus status = controller::queryHardware(sources);
            // The result is posted back to the window thread, where it is dropped if the
            // controller is gone.
            postToUi([self, status] {
                if (auto alive = self.lock())
                    (*alive)->onHardwareStatus(status);
            });
        }));
}

void QVDownloaderImpl::onHardwareStatus(const controller::HardwareStatus& status) {
    // The window may have destroyed itself while the query ran.
    if (!mainFrame_) {
        LOGP("no main window, hardware result dropped");
        return;
    }
    mainFrame_->onVTStatus(status.vtEnabled, status.boardProduct, status.boardMaker);
}

void QVDownloaderImpl::onHandleWindowIPC(std::uint32_t code, std::uint64_t wParam, std::int64_t) {
    LOGP("onHandleWindowIPC, msg = %d", static_cast<int>(code));
    switch (code) {
        case utility::kMsgAnotherCopyStarted:
            showMainFrame();
            break;
        case utility::kMsgInstallError:
            // The code travels as an unsigned wParam; casting through int64 restores its sign, so
            // -5 sent as 2^64-5 arrives as -5.
            onInstallError(static_cast<int>(static_cast<std::int64_t>(wParam)));
            break;
        case utility::kMsgInstallSuccess:
            LOGP("install sucess");
            model_.onInstallSuccess();
            reporter_.report("complete_install");
            // Flushed right away so that the completion event is not left queued.
            reporter_.flush();
            break;
        case utility::kMsgInstallProgress:
            LOGP("install progress: %d", static_cast<int>(static_cast<std::int64_t>(wParam)));
            break;
        default:
            break;
    }
}

void QVDownloaderImpl::onHandleWindowIPCText(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam,
                                             const std::string& text) {
    // Only the "another copy" message uses the text, as an activation token; other codes go to the
    // plain handler, and their text is dropped.
    if (code != utility::kMsgAnotherCopyStarted) {
        onHandleWindowIPC(code, wParam, lParam);
        return;
    }
    LOGP("onHandleWindowIPC, msg = %d, with an activation token", static_cast<int>(code));
    // The plain message before it has shown the window and checked the system; the token only brings the
    // window forward.
    if (!mainFrame_)
        showMainFrame();
    // showMainFrame can fail to create the window, so the pointer is checked again.
    if (mainFrame_)
        bringMainFrameForward(text);
}

void QVDownloaderImpl::onInstallError(int errorCode) {
    LOGP("install error %d", errorCode);
    LOGP("player install error! %d", errorCode);
    // The code becomes the event "errorcode_<n>": error 12 reports "errorcode_12", sent together
    // with the logs.
    report::reportInstallFailWithLogs("errorcode_" + std::to_string(errorCode), true, model_.pcid);
    model_.runState = RunState::InstallFailed;
    // Shown even without a main window; its action opens the help page and then closes the window.
    msg::showInstallerErrorBox(mainFrame_, guarded([](QVDownloaderImpl& self) { self.openHelpPage(); }));
    if (mainFrame_)
        mainFrame_->enterFailedState();
    model_.setDeletePackageByExist();
}

void QVDownloaderImpl::openHelpPage() {
    msg::openWebPage(settings_.helpUrl);
    closeMainFrame();
}

void QVDownloaderImpl::closeMainFrame() {
    if (mainFrame_)
        mainFrame_->close();
}

void QVDownloaderImpl::shutdown() {
    // Only the first call does anything.
    if (shutDown_)
        return;
    shutDown_ = true;
    if (mainFrame_) {
        // Windows are hidden first so that the user sees nothing during the waits below.
        mainFrame_->hide();
        msg::hideOpenBoxes();
    }
    // The hardware query gets at most kHardwareStopMs, while the identity worker is waited for
    // without a limit.
    hardwareThread_.stop(kHardwareStopMs);
    // The identity is on disk before the process ends, also when no frame came to start its worker.
    identityThread_.stop(WorkerThread::kInfinite);
    // An empty function here means no write is still waiting.
    if (std::function<void()> write = ConfigImp::instance().takePCIDWrite())
        write();
    // Runs after the workers have stopped; any exit report it sends goes out before the reporter
    // stops below.
    controller::cleanUpModel(model_);
    // An asynchronous log upload still running reports its event when it ends: give it a moment.
    report::waitForLogUploads(1000);
    // Last, so that every report made during the shutdown reaches the reporter first.
    reporter_.stop();
}
