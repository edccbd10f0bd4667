/*
 * Runs the exit confirmation, at most one at a time, tracked by a function-local static pointer.
 * open closes any previous box, loads the layout, relabels it for the run state and shows it
 * centred. Clicks lead to quit or stay. Quit hides the windows, reports the cancel, flags the log
 * upload while downloading, and ends the run. Stay re-enables and raises the main window, then
 * closes the box. The window's destroy handler deletes the object, and the destructor clears the
 * static pointer only while it still points here.
 */
#include "ui/boxes/downloader_box.h"

#include "base/log/log.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "ui/boxes/run_actions.h"
#include "ui/boxes/user_cancel.h"
#include "ui/kit/skin_state.h"

namespace {

DownloaderBox*& openBox() {
    static DownloaderBox* box = nullptr;
    return box;
}

}  // namespace

DownloaderBox* DownloaderBox::current() {
    return openBox();
}

DownloaderBox* DownloaderBox::open(ui::kit::Window* mainWindow, RunState runState, ExitBoxServices services) {
    if (DownloaderBox* previous = openBox()) {
        // The pointer is cleared before the old box closes, so current() never returns the box
        // being torn down.
        openBox() = nullptr;
        previous->close();
    }
    auto* box = new DownloaderBox(mainWindow, runState, std::move(services));
    box->loadLayoutOrExit("downloaderbox.xml");
    box->applyRunState();
    if (!box->create(mainWindow)) {
        LOGP("no window for the exit box");
        // Creation failed before the pointer was set, so the object is deleted here and nothing
        // still refers to it.
        delete box;
        return nullptr;
    }
    openBox() = box;
    box->centre();
    box->show(true);
    return box;
}

DownloaderBox::DownloaderBox(ui::kit::Window* mainWindow, RunState runState, ExitBoxServices services)
    : mainWindow_(mainWindow), runState_(runState), services_(std::move(services)) {
    setNotifyHandler([this](const ui::kit::Notification& n) { return onNotify(n); });
    // The window manager's close acts like "继续下载"/"取消": the box goes and the main window comes
    // back.
    setCloseRequestHandler([this] {
        stay();
        return true;
    });
    addDestroyHandler([this] { delete this; });
}

DownloaderBox::~DownloaderBox() {
    if (openBox() == this)
        openBox() = nullptr;
}

void DownloaderBox::applyRunState() {
    auto* left = findControl("btnLeft");
    auto* right = findControl("btnRight");
    if (!left || !right)
        return;
    if (runState_ == RunState::Downloading) {
        if (auto* text = findControl("descriptlabel"))
            text->setVisible(false);
        if (auto* layout = findControl("quitDownloadLayout"))
            layout->setVisible(true);
        left->setText("退出");
        right->setText("继续下载");
        // Only the Downloading state swaps the description for the quit layout and enlarges the
        // box; other states keep the layout's size.
        resize({ui::kit::scaled(400), ui::kit::scaled(204)});
    } else if (runState_ == RunState::Initial) {
        left->setText("确定");
        right->setText("取消");
    }
}

bool DownloaderBox::onNotify(const ui::kit::Notification& n) {
    if (n.type != "click")
        return false;
    if (n.senderName == "btnLeft") {
        quit();
    } else if (n.senderName == "btnRight" || n.senderName == "btnSure" || n.senderName == "closebtn") {
        stay();
    } else if (n.senderName == "browserDownloadBtn") {
        if (services_.packageUrl)
            msg::openWebPage(services_.packageUrl());
    } else {
        return false;
    }
    return true;
}

void DownloaderBox::quit() {
    // Both windows are hidden before the report and the close; endRun comes last, after the flag
    // for the log upload is set.
    hide();
    if (mainWindow_)
        mainWindow_->hide();
    if (services_.reporter)
        msg::reportUserCancel(*services_.reporter, msg::cancelReasonForRunState(runState_));
    if (runState_ == RunState::Downloading && services_.model)
        services_.model->uploadLogsOnExit = true;
    close();
    msg::endRun(0);
}

void DownloaderBox::stay() {
    if (mainWindow_) {
        mainWindow_->setWindowEnabled(true);
        mainWindow_->raise();
        mainWindow_->show();
    }
    close();
}
