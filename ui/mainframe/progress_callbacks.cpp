// How the window follows the model: the callbacks it installs and what each one shows or opens.

#include <rapidjson/document.h>

#include "base/log/log.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/boxes/box_text.h"
#include "ui/boxes/download_failure.h"
#include "ui/boxes/run_actions.h"
#include "ui/boxes/to32_player_frame.h"
#include "ui/image/qv_image_control.h"
#include "ui/kit/executor.h"
#include "ui/kit/label.h"
#include "ui/kit/progress.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/player_arguments.h"
#include "ui/mainframe/progress_texts.h"
#include "ui/resources/skin_resources.h"
#include "utility/ufile.h"

namespace {

// Interval of the simulated install progress. With fakeProgressTick the bar reaches 88 after about
// 17 seconds and then creeps by one a second up to 99.
constexpr unsigned kFakeProgressTickMs = 1000;
// The only edition for which onVTStatus offers the switch box; with any other edition the install
// goes on without virtualisation.
constexpr int kEditionMirelo9 = 3;
// Edition written to the configuration by switchToMirelo5.
constexpr int kEditionMirelo5 = 4;

// Flushes right after the report, so the event is not left buffered in the reporter.
void reportAndFlush(const char* event) {
    MRReporter::instance().report(event);
    MRReporter::instance().flush();
}

}  // namespace

// Every lambda holds its own copy of alive_ and tests it before touching `this`. The flag
// therefore stays readable after the window is gone, and a false flag turns each callback into a
// no-op.
void QVDownloaderMainFrame::installModelCallbacks() {
    // The model keeps these beyond the window's life: each runs only while the window exists.
    auto alive = alive_;
    model_.progressCallback = [this, alive](int percent, std::uint64_t downloaded, std::uint64_t total) {
        if (*alive)
            onDownloadProgress(percent, downloaded, total);
    };
    model_.packageReadyCallback = [this, alive](utility::UniqueFd package) {
        if (*alive)
            onPackageReady(std::move(package));
    };
    model_.downloadFailedCallback = [this, alive](const std::string& reason) {
        if (*alive)
            onDownloadFailed(reason);
    };
    // Any non-zero status counts as installed; zero still goes through onInstallFinished, which
    // then does not fill the bar.
    model_.statusCallback = [this, alive](int status) {
        if (*alive)
            onInstallFinished(status != 0);
    };
    model_.playerRunningCallback = [this, alive](bool running) {
        if (*alive)
            onPlayerRunning(running);
    };
    model_.netFailureCallback = [this, alive] {
        if (*alive)
            onNetFailure();
    };
    model_.installResultCallback = [this, alive](int code) {
        if (*alive)
            onInstallResult(code);
    };
    // Called on the configuration thread: handed to the window thread, where the guard is read.
    ui::kit::Executor* runner = ui::kit::executor();
    // The guard is not read on the calling thread. It is tested inside the posted task on the
    // window thread. The executor is looked up once, when the callbacks are installed; if there is
    // none, the image data is dropped.
    model_.imageCallback = [this, alive, runner](const std::string& background, const std::string& icon,
                                                 const std::string& name) {
        if (runner)
            runner->post(this, [this, alive, background, icon, name] {
                if (*alive)
                    onGameLook(background, icon, name);
            });
    };
}

// The old check thread is stopped with an unbounded wait before a new one starts, so at most one
// thread runs _threadCheckMainExe on the model.
void QVDownloaderMainFrame::restartPlayerCheck() {
    model_.checkMainExeThread.stop(WorkerThread::kInfinite);
    model_.checkMainExeThread.start(
        new MemberFuncRunable<QVDownloaderModel>(&model_, &QVDownloaderModel::_threadCheckMainExe));
}

// The total is stored before the view is built, so even a report that shows nothing keeps
// packageBytes_ current for the download failure box. It stays at its last value when a report
// carries a total of 0.
void QVDownloaderMainFrame::onDownloadProgress(int percent, std::uint64_t downloaded, std::uint64_t total) {
    if (total > 0)
        packageBytes_ = total;
    const auto view = mainframe::downloadProgressView(percent, downloaded, total);
    if (!view)
        return;
    setLabel("installprogresslabel", view->label);
    setLabel("filenamelabel", view->sizeText);
    if (view->bar)
        setProgressValue("installprogressbar", *view->bar);
}

// The install starts with the bar at 3%, then the timer drives fakeProgress_. The old timer is
// stopped first so that only one timer advances the counter. Without an executor the bar stays at
// 3.
void QVDownloaderMainFrame::onPackageReady(utility::UniqueFd package) {
    setLabel("installprogresslabel", mainframe::kInstallingText);
    reportAndFlush("download_success");
    model_.startInstall(std::move(package));
    setProgressValue("installprogressbar", 3);
    setLabel("filenamelabel", "3%");
    fakeProgress_ = 3;
    stopTimer(progressTimer_);
    if (auto* runner = ui::kit::executor())
        progressTimer_ = runner->setTimer(kFakeProgressTickMs, [this] { onFakeProgressTick(); });
}

// The counter is only stored here; onInstallFinished, enterFailedState and onInstallResult stop
// the timer that calls this.
void QVDownloaderMainFrame::onFakeProgressTick() {
    const mainframe::CounterStep step = mainframe::fakeProgressTick(fakeProgress_);
    setProgressValue("installprogressbar", step.shown);
    setLabel("filenamelabel", std::to_string(step.shown) + "%");
    fakeProgress_ = step.next;
}

// installEnded_ makes any later onInstallFinished return at once, and quitOnClose_ makes the next
// close end the run.
void QVDownloaderMainFrame::enterFailedState() {
    installEnded_ = true;
    failureShown_ = true;
    quitOnClose_ = true;
    stopTimer(progressTimer_);
}

// Only the first listed app decides the route. The game-flag and no-app cases end the run or close
// the window, while an app with no package name or with a download URL moves on to the APK stage
// on page 2.
void QVDownloaderMainFrame::onInstallFinished(bool installed) {
    // A failure already handled wins over a late install status, so the window is not switched to
    // another page after its error box.
    if (installEnded_)
        return;
    stopTimer(progressTimer_);
    if (installed)
        setProgressValue("installprogressbar", 100);
    // Computed before the branches, but only the game-flag and no-app routes use it.
    const std::string startArgument = model_.makePlayerStartArgument(model_.installFolder);
    if (model_.gameFlag == "1") {
        model_.runPlayer(startArgument);
        hide();
        model_.createApkShortCut();
        msg::endRun(0);
        return;
    }
    // The profile is a local copy, so the `apps` reference stays valid for the whole function.
    const AppProfile profile = model_.profile();
    const std::vector<AppInfo>& apps = profile.apps;
    if (apps.empty()) {
        // Any non-empty game flag, not only "1", takes the quick start here when the list is
        // empty.
        if (!profile.package.empty() || !model_.gameFlag.empty()) {
            model_.runPlayer(startArgument);
            hide();
            model_.createApkShortCut();
            msg::endRun(0);
        } else if (installed) {
            selectPage(3);
            model_.runPlayer(startArgument);
            close();
            quitOnClose_ = true;
        } else {
            // Nothing installed and nothing to start: the window stays open with the failure flags
            // set, and closing it ends the run.
            failureShown_ = true;
            quitOnClose_ = true;
        }
        return;
    }
    const AppInfo& app = apps.front();
    if (app.fromAppStore) {
        model_.runPlayer(mainframe::appStoreArgument(app));
        hide();
        // The player now owns the game's download; a hidden window would keep the run alive for nothing.
        msg::endRun(0);
    } else if (!app.gameId.empty() && model_.gameFlag == "1") {
        model_.runPlayer(mainframe::gameIdArgument(app));
        hide();
        msg::endRun(0);
    } else if (app.packageName.empty() || !app.downloadUrl.empty()) {
        selectPage(2);
        setLabel("apkinstallprogresslabel", mainframe::kDownloadingGameText);
        startApkStage();
    } else {
        model_.runPlayer(mainframe::packageArgument(app));
        model_.createApkShortCut();
        hide();
        msg::endRun(0);
    }
}

// A background image takes precedence: it shows the mask layer, hides the game layout and ignores
// the icon and name. Otherwise both icon and name must be non-empty. An icon path that is not an
// existing file leaves the icon control untouched, but the name is still shown.
void QVDownloaderMainFrame::onGameLook(const std::string& background, const std::string& icon,
                                       const std::string& name) {
    setVisible("iconMnqControl", false);
    if (!background.empty()) {
        if (auto* image = findControl("backgroundImage"))
            image->setBkImage(background);
        setVisible("maskLayerControl", true);
        setVisible("gameLayout", false);
        return;
    }
    if (icon.empty() || name.empty())
        return;
    if (utility::ufile::exists(icon))
        if (auto* image = find<QVImageControl>("iconControl")) {
            image->setImageMode(true);
            image->_setBkImage(icon);
        }
    if (auto* label = find<ui::kit::Label>("nameLabel")) {
        // A name from the web is shown as written, never read as markup or a text key.
        label->setShowHtml(true);
        label->setText(msg::literalBoxText(name));
    }
    setVisible("gameLayout", true);
}

// When the player is not running, the install controls appear at once. When it is running, the box
// offers two choices: closing the window, or stopping the running player and then showing the same
// controls.
void QVDownloaderMainFrame::onPlayerRunning(bool running) {
    auto ready = [this] {
        setVisible("protocoleLayout", true);
        setVisible("installnowbtn", true);
        setVisible("preReadyLabel", false);
        LOGT("QVDownloaderMainFrame::onPlayerRunning", "install button shown");
    };
    if (!running) {
        ready();
        return;
    }
    msg::showPlayerRunningBox(
        this, [this] { close(); },
        [this, ready] {
            // The install button is hidden and the wait text shown before killMainExe, and `ready`
            // then swaps them back.
            setVisible("installnowbtn", false);
            setLabel("preReadyLabel", ui::resources::textById("exist_wait"));
            setVisible("preReadyLabel", true);
            model_.killMainExe();
            ready();
        });
}

// Enabled virtualisation, or any edition other than kEditionMirelo9, marks the environment ready
// at once. Only the remaining case shows the three-way box and reports its display with the board
// maker and product as properties.
void QVDownloaderMainFrame::onVTStatus(bool vtEnabled, const std::string& boardProduct,
                                       const std::string& boardMaker) {
    LOGT("QVDownloaderMainFrame::onVTStatus", "vt open status %d", vtEnabled ? 1 : 0);
    if (vtEnabled) {
        setEnvironmentReady();
        return;
    }
    if (ConfigImp::instance().editionType() != kEditionMirelo9) {
        // Nothing else would ever clear the install: the user may still install, and a pending press goes on.
        LOGT("QVDownloaderMainFrame::onVTStatus", "no vt, install anyway");
        setEnvironmentReady();
        return;
    }
    msg::showVirtualisationOffBox(
        this,
        [this] {
            switchToMirelo5();
            setEnvironmentReady();
            reportAndFlush("downloader_no_vt_mr5_click_mr5");
        },
        [this] {
            setEnvironmentReady();
            reportAndFlush("downloader_no_vt_mr5_click_mr9");
        },
        [this] {
            close();
            reportAndFlush("downloader_no_vt_mr5_click_close");
        });
    MRReporter::instance().report("downloader_no_vt_mr5_display", [boardMaker, boardProduct](
                                                                      rapidjson::Value& properties,
                                                                      auto& allocator) {
        // rapidjson's Value(const char*, allocator) copies the text into the allocator, so the
        // captured strings need only outlive the call.
        properties.AddMember("motherboard_brand", rapidjson::Value(boardMaker.c_str(), allocator), allocator);
        properties.AddMember("motherboard_name", rapidjson::Value(boardProduct.c_str(), allocator),
                             allocator);
    });
}

// An install pressed before the environment check ended is recorded in installRequested_ and
// replayed once here. The flag is cleared before onInstall, so a call made from within it does not
// replay the install again.
void QVDownloaderMainFrame::setEnvironmentReady() {
    environmentReady_ = true;
    if (installRequested_) {
        installRequested_ = false;
        onInstall();
    }
}

// The configuration changes before the model, then the path field is refilled from the model's
// install folder and the button and title are refreshed to match.
void QVDownloaderMainFrame::switchToMirelo5() {
    ConfigImp::instance().setEditionType(kEditionMirelo5);
    model_.switchToMirelo5();
    setLabel("pathedit", model_.installFolder);
    refreshInstallButton();
    refreshTitle();
}

// Retry restarts the thread that checks for a running player.
void QVDownloaderMainFrame::onNetFailure() {
    msg::showNetworkFailureBox(this, [this] { restartPlayerCheck(); });
}

// The box callbacks capture the model, not the window. packageBytes_ is the last non-zero total
// seen, or its initial value when no progress report carried one.
void QVDownloaderMainFrame::onDownloadFailed(const std::string& reason) {
    QVDownloaderModel* model = &model_;
    dimUnder(msg::showDownloadFailure(
        this, reason, model_.installFolder, packageBytes_,
        [model] { return model->getPersonalizedPackageUrl(); },
        [model](bool retry) {
            // A false argument does nothing; only true starts the player download again.
            if (retry)
                model->realDownloadPlayer();
        }));
    failureShown_ = true;
}

void QVDownloaderMainFrame::onInstallResult(int code) {
    // -1 gets the same four steps as enterFailedState, plus the data error box with the package
    // URL. Any other code shows the slow installer box, and its action reports the timeout before
    // the window closes.
    if (code == -1) {
        installEnded_ = true;
        quitOnClose_ = true;
        failureShown_ = true;
        stopTimer(progressTimer_);
        msg::showInstallerDataErrorBox(this, model_.getPersonalizedPackageUrl(), [this] {
            hideSwitchWindow();
            hide();
            close();
        });
        return;
    }
    msg::showSlowInstallerBox(this, [this] {
        hideSwitchWindow();
        hide();
        model_.reportInstallTimeout();
        close();
    });
}

void QVDownloaderMainFrame::openTo32PlayerFrame() {
    QVDownloaderModel* model = &model_;
    auto alive = alive_;
    // The first callback reads playerConfigRead under playerConfigLock. The second switches
    // editions only while the window is still alive.
    MRTo32PlayerFrame::open(
        this,
        [model] {
            std::lock_guard<std::mutex> lock(model->playerConfigLock);
            return model->playerConfigRead;
        },
        [this, alive] {
            if (*alive)
                switchToMirelo5();
        });
}
