/*
 * Builds the installer's main window and routes its controls' notifications, by control name, to
 * the install, path, link, start and page actions. create loads the layout and runs InitWindow,
 * which fills the texts, installs the model callbacks and starts the title timer; the player check
 * is restarted only after the first frame. What closing does depends on the model's run state. On
 * destroy, the timers are stopped, the shared alive flag is cleared, tasks posted under the window
 * are cancelled and the APK worker is stopped, before the object deletes itself. The small helpers
 * skip a control that is missing and a timer id of 0.
 */
#include "ui/mainframe/main_frame.h"

#include <rapidjson/document.h>

#include "base/log/log.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/boxes/downloader_box.h"
#include "ui/boxes/run_actions.h"
#include "ui/boxes/to32_player_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/container.h"
#include "ui/kit/executor.h"
#include "ui/kit/label.h"
#include "ui/kit/progress.h"
#include "ui/kit/text_style.h"
#include "ui/mainframe/progress_texts.h"
#include "ui/resources/language_bundle.h"
#include "ui/resources/skin_resources.h"
#include "ui/resources/skin_startup.h"
#include "utility/desktop_actions.h"
#include "utility/usystem.h"

namespace {

constexpr char kTitle[] = "Mirelo模拟器";
constexpr unsigned kTitleTickMs = 1000;

// The host part of a URL, as the homepage link shows it.
std::string hostOf(const std::string& url) {
    const auto scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

QVDownloaderMainFrame* QVDownloaderMainFrame::create(QVDownloaderModel& model, MainFrameSettings settings) {
    // Allocated with new because the destroy handler deletes it.
    auto* frame = new QVDownloaderMainFrame(model, std::move(settings));
    frame->loadLayoutOrExit("mainframe.xml");
    frame->InitWindow();
    // When no screen window can be created, the failure is only logged and the frame is still
    // returned.
    if (frame->Window::create())
        frame->centre();
    else
        LOGT("QVDownloaderMainFrame::create", "no screen window");
    // The check's network monitor loads GIO's modules on its thread, which the first frame need not
    // share the processors with.
    frame->afterFirstFrame([frame] { frame->restartPlayerCheck(); });
    return frame;
}

QVDownloaderMainFrame::QVDownloaderMainFrame(QVDownloaderModel& model, MainFrameSettings settings)
    : model_(model), settings_(std::move(settings)) {
    setNotifyHandler([this](const ui::kit::Notification& n) { return onNotify(n); });
    setCloseRequestHandler([this] { return onCloseRequest(); });
    // Stops timers, posted tasks and the worker first, then runs the owner's callback and deletes
    // the object; msg::endRun is a free call, so nothing after the delete touches members.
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
    ui::resources::registerSkinFonts();
    ui::resources::loadLanguageBundleFile(
        ConfigImp::instance().getLanguageFile(),
        [this](std::string_view text) { return model_.loadLanguage(text); });
    setTitle(kTitle);
    setLabel("titlename", kTitle);
    refreshInstallButton();
    measureLicenceRow();
    setLabel("pathedit", model_.installFolder);
    setLabel("titlename", kTitle);
    for (ui::kit::Control* link : findAllControls("homepageBtn"))
        link->setText(hostOf(settings_.homepageUrl));
    if (utility::usystem::isWin11()) {
        const float s = ui::kit::dpiScale();
        if (auto* label = findControl("preReadyLabel"))
            label->setFloatRect({0, static_cast<int>(290 * s), static_cast<int>(640 * s),
                                 static_cast<int>(290 * s) + static_cast<int>(42 * s)});
    }
    installModelCallbacks();
    // Refreshes the title every 1000 ms while the window lives.
    if (auto* runner = ui::kit::executor())
        titleTimer_ = runner->setTimer(kTitleTickMs, [this] { refreshTitle(); });
}

// Returns true when a notification is handled; a click on any other name returns false.
bool QVDownloaderMainFrame::onNotify(const ui::kit::Notification& n) {
    const std::string& name = n.senderName;
    if (n.type == "click") {
        if (name == "installnowbtn")
            onInstall();
        else if (name == "userdefinitionBtn")
            showPathRow();
        else if (name == "backBtn")
            hidePathRow();
        else if (name == "browsebtn")
            onBrowse();
        else if (name == "protocollinkbtn")
            openLink(settings_.licenceUrl);
        else if (name == "addQQGroupBtn" || name == "connectUsBtn")
            openLink(settings_.customerServiceUrl);
        else if (name == "closebtn")
            onCloseRequest();
        else if (name == "homepageBtn")
            openLink(settings_.homepageUrl);
        else if (name == "tastenowbtn")
            startPlayerAndQuit();
        else if (name == "restartPCBtn")
            utility::usystem::restartSystem();
        else if (name == "confirmprotocolbtn")
            selectPage(0);
        else if (name == "downloadByBrowserBtn")
            openLink(model_.getPersonalizedPackageUrl());
        else
            return false;
        return true;
    }
    // Leaving the path edit commits what was typed.
    if (n.type == "killfocus" && name == "pathedit") {
        onPathTyped();
        return true;
    }
    if (n.type == "selectchanged" && name == "acceptprotocolopt") {
        refreshInstallButton();
        // Puts the model's folder back into the edit when its text differs.
        if (auto* path = findControl("pathedit"); path && path->text() != model_.installFolder)
            path->setText(model_.installFolder);
        return true;
    }
    return false;
}

bool QVDownloaderMainFrame::onCloseRequest() {
    // Always reports the close request as handled. While installing, only a box is shown, whose
    // kind depends on whether the install wait timed out; after a failure the run ends; otherwise
    // the downloader box opens with the window dimmed under it.
    if (model_.runState == RunState::Installing) {
        if (model_.installWaitTimedOut)
            msg::showQuitSlowDiskBox(this, [this] {
                hideSwitchWindow();
                hide();
                model_.reportInstallTimeout();
                close();
            });
        else
            msg::showInstallingBox(this);
    } else if (quitOnClose_) {
        msg::endRun(0);
    } else {
        QVDownloaderModel* model = &model_;
        dimUnder(DownloaderBox::open(this, model_.runState, {&MRReporter::instance(), model, [model] {
                                                                 return model->getPersonalizedPackageUrl();
                                                             }}));
    }
    return true;
}

void QVDownloaderMainFrame::onSize(ui::kit::Size clientSize) {
    LOGT("QVDownloaderMainFrame::OnSize", "OnSize, w = %d, h = %d", clientSize.width, clientSize.height);
}

void QVDownloaderMainFrame::OnDestroy() {
    // Timers stop first, then the alive flag is cleared and tasks posted under this window are
    // cancelled, and last the APK worker is stopped with a wait of up to 1000 ms.
    stopTimer(apkTimer_);
    LOGT("QVDownloaderMainFrame::OnDestroy", "rootwindow onDestroy!!!!");
    stopTimer(titleTimer_);
    stopTimer(progressTimer_);
    stopTimer(slideTimer_);
    *alive_ = false;
    if (auto* runner = ui::kit::executor())
        runner->cancel(this);
    stopApkStage();
}

void QVDownloaderMainFrame::refreshTitle() {
    std::string vershow;
    {
        // Copies the version text under the model's lock, so the label is set after the lock is
        // released.
        std::lock_guard<std::mutex> lock(model_.playerConfigLock);
        vershow = model_.playerConfig.vershow;
    }
    setLabel("titlename", mainframe::titleText(vershow));
}

void QVDownloaderMainFrame::hidePathRow() {
    customPathShown_ = false;
    refreshInstallButton();
}

void QVDownloaderMainFrame::refreshInstallButton() {
    if (auto* button = findControl("installnowbtn"))
        button->setText(model_.playerPresent ? "覆盖安装" : "立即安装");
    if (auto* path = findControl("pathedit"))
        path->setEnabled(!model_.playerPresent);
}

void QVDownloaderMainFrame::measureLicenceRow() {
    ui::kit::TextStyle style;
    style.font = fontFor(0);
    // The row's width comes from the measured header text with the link text appended, in font 0,
    // and is scaled by the DPI.
    const std::string text = ui::resources::textById("install_confirm_protocol_header") + "《许可协议》";
    const float s = ui::kit::dpiScale();
    licenceRowWidth_ = mainframe::licenceRowWidth(ui::kit::measureText(text, style).width, s);
    if (auto* row = findControl("protocoleLayout"))
        row->setFloatRect(mainframe::centredLicenceRow(s, licenceRowWidth_));
}

void QVDownloaderMainFrame::selectPage(int index) {
    // currentPage_ changes only when the tab accepts the index; the install button is refreshed
    // either way.
    if (auto* tab = find<ui::kit::TabLayout>("maintab"); tab && tab->selectItem(index))
        currentPage_ = index;
    refreshInstallButton();
}

void QVDownloaderMainFrame::openLink(const std::string& url) {
    msg::openWebPage(url);
    // Each opened link is reported with its address.
    MRReporter::instance().report("downloader_jump", [url](rapidjson::Value& properties, auto& allocator) {
        properties.AddMember("link_address", rapidjson::Value(url.c_str(), allocator), allocator);
    });
}

void QVDownloaderMainFrame::startPlayerAndQuit() {
    // The player is started before the windows are hidden and the run ends.
    model_.runPlayer(model_.makePlayerStartArgument(model_.installFolder));
    hideSwitchWindow();
    hide();
    msg::endRun(0);
}

void QVDownloaderMainFrame::hideSwitchWindow() {
    if (MRTo32PlayerFrame* frame = MRTo32PlayerFrame::current())
        frame->hide();
}

void QVDownloaderMainFrame::setLabel(const char* name, const std::string& text) {
    if (ui::kit::Control* control = findControl(name))
        control->setText(text);
}

void QVDownloaderMainFrame::setProgressValue(const char* name, int value) {
    if (auto* bar = find<ui::kit::Progress>(name))
        bar->setValue(value);
}

void QVDownloaderMainFrame::stopTimer(int& id) {
    // 0 means no timer; the id is reset to 0, so a second call does nothing.
    if (id == 0)
        return;
    if (auto* runner = ui::kit::executor())
        runner->killTimer(id);
    id = 0;
}
