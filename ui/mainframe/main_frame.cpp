#include "ui/mainframe/main_frame.h"

#include "base/log/log.h"
#include "model/downloader_model.h"
#include "ui/boxes/run_actions.h"
#include "ui/kit/executor.h"

QVDownloaderMainFrame* QVDownloaderMainFrame::create(QVDownloaderModel& model, MainFrameSettings settings) {
    auto* frame = new QVDownloaderMainFrame(model, std::move(settings));
    frame->loadLayoutOrExit("mainframe.xml");
    frame->InitWindow();
    if (frame->Window::create())
        frame->centre();
    return frame;
}

QVDownloaderMainFrame::QVDownloaderMainFrame(QVDownloaderModel& model, MainFrameSettings settings)
    : model_(model), settings_(std::move(settings)) {
    addDestroyHandler([this] {
        OnDestroy();
        if (destroyCallback_)
            destroyCallback_();
        delete this;
        msg::endRun(0);
    });
}

QVDownloaderMainFrame::~QVDownloaderMainFrame() {
    *alive_ = false;
}

void QVDownloaderMainFrame::InitWindow() {
    setTitle("Mirelo模拟器");
}

void QVDownloaderMainFrame::OnDestroy() {
    LOGT("QVDownloaderMainFrame::OnDestroy", "rootwindow onDestroy!!!!");
}

void QVDownloaderMainFrame::onVTStatus(bool vtEnabled, const std::string&, const std::string&) {
    LOGT("QVDownloaderMainFrame::onVTStatus", "vt open status %d", vtEnabled ? 1 : 0);
}

void QVDownloaderMainFrame::enterFailedState() {
    installEnded_ = true;
    failureShown_ = true;
    quitOnClose_ = true;
}

void QVDownloaderMainFrame::openTo32PlayerFrame() {}

void QVDownloaderMainFrame::selectPage(int index) {
    currentPage_ = index;
}
