// The Install action with its checks, and the path row: reveal, slide, typing and browsing.

#include <algorithm>

#include "base/log/log.h"
#include "config/config_imp.h"
#include "install/path/install_path.h"
#include "install/path/path_choice.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/boxes/run_actions.h"
#include "ui/kit/button.h"
#include "ui/kit/executor.h"
#include "ui/kit/folder_chooser.h"
#include "ui/mainframe/box_prompts.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/progress_texts.h"
#include "ui/resources/skin_resources.h"
#include "utility/reg_key.h"

namespace {

// Interval between frames of the path row's slide.
constexpr unsigned kSlideStepMs = 20;

// The folder of the edition's recorded installation, empty when none is recorded.
std::string recordedInstallFolder() {
    // Stays empty when the key cannot be opened or holds no InstallDir value.
    std::string folder;
    utility::RegKey key;
    if (key.RegRegOpen(utility::RegRoot::CurrentUser, ConfigImp::instance().getRegistryKey(),
                       utility::kKeyRead) == utility::kRegSuccess)
        key.RegRead("InstallDir", folder);
    return folder;
}

}  // namespace

msg::Overlay QVDownloaderMainFrame::overlay() {
    // The first action dims the window and the second undims it; both go through the dim counter.
    return {[this] { dim(true); }, [this] { dim(false); }};
}

void QVDownloaderMainFrame::dimUnder(ui::kit::Window* box) {
    if (!box)
        return;
    dim(true);
    // Undims when the box is destroyed; the alive test covers a frame deleted before its box.
    box->addDestroyHandler([this, alive = alive_] {
        if (*alive)
            dim(false);
    });
}

void QVDownloaderMainFrame::dim(bool more) {
    // A count of open boxes, clamped at zero so an extra undim cannot make it negative. With two
    // boxes open the count is 2; when one closes it is 1, and "boxLayout" stays shown.
    dimmingBoxes_ = more ? dimmingBoxes_ + 1 : std::max(dimmingBoxes_ - 1, 0);
    setVisible("boxLayout", dimmingBoxes_ > 0);
}

void QVDownloaderMainFrame::setVisible(const char* name, bool visible) {
    if (ui::kit::Control* control = findControl(name))
        control->setVisible(visible);
}

void QVDownloaderMainFrame::onInstall() {
    // Checks run in order: a usable path, then the environment being ready, then the licence
    // option. When the option control is missing, the licence check is skipped.
    if (!install::isValidPath(*probe_, model_.installFolder)) {
        msg::showUnusablePathBox(this, overlay());
        return;
    }
    if (!environmentReady_) {
        // Only remembers the request; nothing is installed yet.
        installRequested_ = true;
        return;
    }
    auto* accept = find<ui::kit::Option>("acceptprotocolopt");
    if (accept && !accept->isSelected()) {
        msg::showLicenceReminderBox(this, overlay(), settings_.licenceUrl, [this] { startInstallation(); });
        return;
    }
    startInstallation();
}

void QVDownloaderMainFrame::startInstallation() {
    MRReporter::instance().report("downloader_start_install");
    // The prompts live only for this call; their cloud link opens the cloud store page and closes
    // the window.
    mainframe::BoxPrompts prompts(this, overlay(), [this] {
        msg::openWebPage(settings_.cloudStoreUrl);
        setVisible("boxLayout", false);
        hide();
        close();
    });
    std::string folder = model_.installFolder;
    // Checks on a copy that checkInstallPath may change, and writes it back to the model only when
    // the check passes; each failure reason is reported.
    const bool usable = install::checkInstallPath(*probe_, prompts, folder, [](const std::string& reason) {
        MRReporter::instance().report("downloader_start_install_fail", [reason](rapidjson::Value& properties,
                                                                                auto& allocator) {
            properties.AddMember("failure_reason", rapidjson::Value(reason.c_str(), allocator), allocator);
        });
    });
    if (!usable)
        return;
    model_.installFolder = folder;
    installStarted_ = true;
    customPathShown_ = false;
    // Switches to page 1 before the model starts the player download.
    selectPage(1);
    model_.startDownloadPlayerEx();
}

void QVDownloaderMainFrame::showPathRow() {
    customPathShown_ = true;
    refreshInstallButton();
    setVisible("installpathui", true);
    setVisible("userdefinitionBtn", false);
    // Restarts the slide from frame 0 and draws that frame at once; a timer starts only when none
    // runs, so a repeated click restarts the slide without a second timer.
    slideStep_ = 0;
    slideStep();
    if (auto* runner = ui::kit::executor(); runner && slideTimer_ == 0)
        slideTimer_ = runner->setTimer(kSlideStepMs, [this] { slideStep(); });
}

void QVDownloaderMainFrame::slideStep() {
    const float s = ui::kit::dpiScale();
    // Steps 0 to kSlideSteps-1 use the computed frames; at step kSlideSteps the end frame is set
    // and the timer stops.
    const mainframe::SlideFrame frame = slideStep_ < mainframe::kSlideSteps
                                            ? mainframe::slideFrame(s, licenceRowWidth_, slideStep_)
                                            : mainframe::slideEndFrame(s, licenceRowWidth_);
    if (auto* row = findControl("protocoleLayout"))
        row->setFloatRect(frame.licenceRow);
    if (auto* row = findControl("installpathui"))
        row->setFloatRect(frame.pathRow);
    if (slideStep_ >= mainframe::kSlideSteps)
        stopTimer(slideTimer_);
    ++slideStep_;
}

void QVDownloaderMainFrame::onPathTyped() {
    const ui::kit::Control* edit = findControl("pathedit");
    if (!edit)
        return;
    const std::string text = edit->text();
    // A valid typed path goes through the silent path change; any other text is stored in the
    // model as typed.
    if (install::isValidPath(*probe_, text))
        changePathClac(true, text);
    else
        model_.setInstallPath(text);
}

void QVDownloaderMainFrame::onBrowse() {
    const std::string recorded = recordedInstallFolder();
    // Before changing the folder of the recorded installation, the user must confirm in a box; an
    // empty recorded folder never matches.
    if (!recorded.empty() && recorded == model_.installFolder) {
        msg::showChangeInstalledPathBox(this, [this] { browseFolder(); });
        return;
    }
    browseFolder();
}

void QVDownloaderMainFrame::browseFolder() {
    // Nothing changes when no folder is chosen.
    if (auto folder = ui::kit::chooseFolder(this, ui::resources::textById("Label_choice_path")))
        changePathClac(false, *folder);
}

void QVDownloaderMainFrame::changePathClac(bool silent, const std::string& path) {
    // These prompts have no cloud link; the chosen path comes back through applyInstallPath.
    mainframe::BoxPrompts prompts(this, overlay(), {});
    install::changePathClac({*probe_, prompts, [this] { return model_.installFolder; },
                             [this](const std::string& chosen) { applyInstallPath(chosen); }, model_.bestPath,
                             model_.bestDriveIsSSD},
                            silent, path);
}

void QVDownloaderMainFrame::applyInstallPath(const std::string& path) {
    // Compares the raw path with the current folder; a different path is turned into the install
    // folder under it, built from the config's subfolder, edition and product word.
    if (path == model_.installFolder)
        return;
    const ConfigImp& config = ConfigImp::instance();
    const std::string folder = install::installFolderFor(
        *probe_, {config.getInstallSubFolder(), config.getEditionName(), config.getProductWord()}, path);
    model_.setInstallPath(folder);
    setLabel("pathedit", folder);
    refreshInstallButton();
}
