/*
 * Shows the download error box, at most one at a time: open raises an existing box instead of
 * making another. The answer sits in retry_, which only the try button sets. The destroy handler
 * passes that answer to the result action, so the caller hears whether to retry once the window is
 * gone. Cancel and the window's close both end the run.
 */
#include "ui/boxes/downloader_error_box.h"

#include "base/log/log.h"
#include "ui/boxes/run_actions.h"

namespace {

DownloaderErrorBox*& openBox() {
    static DownloaderErrorBox* box = nullptr;
    return box;
}

}  // namespace

DownloaderErrorBox* DownloaderErrorBox::current() {
    return openBox();
}

DownloaderErrorBox* DownloaderErrorBox::open(ui::kit::Window* owner, std::function<std::string()> packageUrl,
                                             ResultAction result) {
    if (DownloaderErrorBox* box = openBox()) {
        box->raise();
        return box;
    }
    auto* box = new DownloaderErrorBox(std::move(packageUrl), std::move(result));
    box->loadLayoutOrExit("downloaderErrorBox.xml");
    if (!box->create(owner)) {
        LOGP("no window for the download error box");
        // The result action is dropped before the delete, so a box that never appeared reports
        // nothing.
        box->result_ = nullptr;
        delete box;
        return nullptr;
    }
    openBox() = box;
    box->centre();
    box->show(true);
    return box;
}

DownloaderErrorBox::DownloaderErrorBox(std::function<std::string()> packageUrl, ResultAction result)
    : packageUrl_(std::move(packageUrl)), result_(std::move(result)) {
    setNotifyHandler([this](const ui::kit::Notification& n) { return onNotify(n); });
    setCloseRequestHandler([this] {
        quit();
        return true;
    });
    // The pointer is cleared before result_ runs, so a result that calls open again gets a new box
    // rather than this dying one.
    addDestroyHandler([this] {
        if (openBox() == this)
            openBox() = nullptr;
        if (result_)
            result_(retry_);
        delete this;
    });
}

DownloaderErrorBox::~DownloaderErrorBox() {
    if (openBox() == this)
        openBox() = nullptr;
}

bool DownloaderErrorBox::onNotify(const ui::kit::Notification& n) {
    if (n.type != "click")
        return false;
    if (n.senderName == "tryBtn") {
        // retry_ is set before close, so the destroy handler reports true; every other way out
        // leaves it false.
        retry_ = true;
        close();
    } else if (n.senderName == "browserBtn") {
        if (packageUrl_)
            msg::openWebPage(packageUrl_());
    } else if (n.senderName == "btnCancel") {
        quit();
    } else {
        return false;
    }
    return true;
}

void DownloaderErrorBox::quit() {
    close();
    msg::endRun(0);
}
