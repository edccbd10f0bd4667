// How the main window follows the model: the end of the installation in each case, the APK page, the
// failure boxes, the virtualisation offer, a running player and the 32-bit switch.

#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "standin/services/harness/log_capture.h"
#include "tests/mainframe/main_frame_fixture.h"
#include "ui/boxes/downloader_error_box.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/to32_player_frame.h"
#include "ui/mainframe/progress_texts.h"
#include "ui/resources/skin_resources.h"
#include "utility/network_state.h"

namespace mainframe_test {
namespace {

// Each key is a box's full text, markup included, which is what msg::isBoxOpen and msg::openBox
// look boxes up by.
constexpr char kVtKey[] = "检测到未开启VT，将无法运行Mirelo 9<n>推荐使用<b>Mirelo 5</b>，无需开启VT";
constexpr char kNetworkKey[] = "网络连接失败，请检查网络后重试";
constexpr char kDataErrorKey[] = "数据错误，请使用浏览器直接下载完整包";
constexpr char kSlowInstallerKey[] = "磁盘速度较慢，安装要更长时间。请耐心等待~";

TEST_F(MainFrameTest, InstallationFinishedInEachCase) {
    // installed becomes the status answer, 1 or 0. The last three fields say whether the window
    // closes, whether any quit code is given, and whether the window stays mapped with its failure
    // shown.
    struct Case {
        const char* name;
        bool installed;
        std::string gameFlag;
        std::string package;
        bool windowCloses;
        bool runEnds;
        bool waitsForTheUser;
    };
    // Only a successful plain installation closes the window, with quit code 0. A game flag or a
    // package ends the run but keeps the window. A failed plain installation gives no quit code
    // and leaves the window waiting.
    const Case cases[] = {
        {"plain installation", true, "", "", true, true, false},
        {"plain installation failed", false, "", "", false, false, true},
        {"game flag", true, "1", "com.example.game", false, true, false},
        {"offer without applications", true, "", "com.example.game", false, true, false},
    };
    for (const Case& c : cases) {
        // A new window for each pass, since a pass that closes the window leaves frame null.
        open();
        frame->selectPage(1);
        model().gameFlag = c.gameFlag;
        AppProfile profile;
        profile.package = c.package;
        model().publishProfile(profile);
        // Cleared after open, so only the status answer's quit code is seen.
        quitCodes.clear();
        model().statusCallback(c.installed ? 1 : 0);
        if (c.windowCloses) {
            // The window closed itself, so frame is set to null and closeFrame is not used.
            ASSERT_TRUE(pumpUntil([&] { return frameGone; })) << c.name;
            frame = nullptr;
            EXPECT_EQ(quitCodes, std::vector<int>{0}) << c.name;
            continue;
        }
        pump();
        EXPECT_EQ(!quitCodes.empty(), c.runEnds) << c.name;
        // waitsForTheUser requires both quit-on-close and the failure to be shown, and also the
        // window to stay mapped.
        EXPECT_EQ(frame->quitOnClose() && frame->failureShown(), c.waitsForTheUser) << c.name;
        EXPECT_EQ(mapped(*frame), c.waitsForTheUser) << c.name;
        closeFrame();
    }
}

TEST_F(MainFrameTest, GameDownloadPageRunsToTheGameStart) {
    open();
    AppInfo app;
    app.name = "Game";
    app.packageName = "com.example.game";
    app.downloadUrl = "http://127.0.0.1:9/game.apk";
    AppProfile profile;
    // The profile holds two copies of an app whose address refuses connections.
    profile.apps = {app, app};
    model().publishProfile(profile);
    // A successful status with apps in the profile leads to page 2 rather than closing.
    model().statusCallback(1);
    EXPECT_EQ(frame->currentPage(), 2);
    EXPECT_EQ(frame->findControl("apkinstallprogresslabel")->text(), mainframe::kDownloadingGameText);
    // Nothing answers the download: the stage goes on to the game-installing display, then starts the game.
    ASSERT_TRUE(pumpUntil([&] {
        return frame->findControl("apkinstallprogresslabel")->text() == mainframe::kInstallingGameText;
    }));
    ASSERT_TRUE(pumpUntil([&] { return !quitCodes.empty(); }, 60));
    // The stage ends the run with quit code 0 and unmaps the window.
    EXPECT_EQ(quitCodes, std::vector<int>{0});
    EXPECT_FALSE(mapped(*frame));
    // The file label keeps its last progress text, which ends in a percent sign.
    EXPECT_TRUE(frame->findControl("apkfilenamelabel")->text().ends_with("%"));
}

TEST_F(MainFrameTest, NoNetworkShowsItsBoxAndFetchesNothing) {
    standin::LogCapture log;
    // The network check answers no for this test only; TearDown clears it.
    utility::setNetworkCheck([] { return false; });
    // Without a known package address, the configuration would be fetched once the check went on.
    model().playerConfig = {};
    show();
    // The network box opens during the start-up check, without any install press.
    ASSERT_TRUE(pumpUntil([] { return msg::isBoxOpen(kNetworkKey); }));
    // Stopping the check first means all its log lines are in before they are searched.
    model().checkMainExeThread.stop(WorkerThread::kInfinite);
    pump();
    // The log shows the check saw no network and never started fetching the configuration.
    EXPECT_TRUE(log.contains("has net?0"));
    EXPECT_FALSE(log.contains("start get config"));
    EXPECT_FALSE(shown("installnowbtn"));
    closeBox(kNetworkKey);
}

TEST_F(MainFrameTest, FailureBoxes) {
    open();
    // Each failure callback is expected to open its box before it returns, so the checks follow
    // without pumping.
    model().netFailureCallback();
    EXPECT_TRUE(msg::isBoxOpen(kNetworkKey));
    closeBox(kNetworkKey);

    // The error code -1_0 opens the download error box and marks the failure. A second identical
    // failure follows while the box is open. One close and a wait for no current box are then
    // enough.
    model().downloadFailedCallback("-1_0");
    EXPECT_NE(DownloaderErrorBox::current(), nullptr);
    EXPECT_TRUE(frame->failureShown());
    model().downloadFailedCallback("-1_0");
    DownloaderErrorBox::current()->close();
    ASSERT_TRUE(pumpUntil([] { return DownloaderErrorBox::current() == nullptr; }));

    // -2 only opens the slow-installer notice: the installation is not ended.
    model().installResultCallback(-2);
    EXPECT_TRUE(msg::isBoxOpen(kSlowInstallerKey));
    EXPECT_FALSE(frame->installEnded());
    closeBox(kSlowInstallerKey);

    // -1 opens the data-error box and ends the installation. Closing the window will then quit,
    // with the failure shown.
    model().installResultCallback(-1);
    EXPECT_TRUE(msg::isBoxOpen(kDataErrorKey));
    EXPECT_TRUE(frame->installEnded() && frame->quitOnClose() && frame->failureShown());
    closeBox(kDataErrorKey);
}

TEST_F(MainFrameTest, VirtualisationOffForMirelo9HoldsInstallUntilAnswered) {
    for (const char* answer : {"继续下载Mirelo 9", "下载Mirelo 5"}) {
        // Set again on each pass, because the second answer switches the edition to 4.
        ConfigImp::instance().setEditionType(3);
        {
            std::lock_guard<std::mutex> lock(model().playerConfigLock);
            // Marked as read under the lock, so the window finds mirelo5Config ready without
            // running the configuration thread.
            model().playerConfigRead = true;
            model().mirelo5Config = {"0500010101", "5.1.1.1", "http://127.0.0.1:9/m5.run", ""};
        }
        open();
        // Virtualisation off on edition 3 opens the VT box.
        frame->onVTStatus(false, "board", "maker");
        ASSERT_TRUE(msg::isBoxOpen(kVtKey));
        // The box stands over the button: the press goes in as the button's notification.
        frame->sendNotify(frame->findControl("installnowbtn"), "click");
        // The press is recorded but held until the box is answered.
        EXPECT_TRUE(frame->installRequested());
        EXPECT_FALSE(frame->installStarted());

        msg::MessageBoxWindow* box = msg::openBox(kVtKey);
        click(*box, boxButton(*box, answer));
        ASSERT_TRUE(pumpUntil([&] { return frame->installStarted(); })) << answer;
        const bool mirelo5 = std::string(answer) == "下载Mirelo 5";
        // The first answer keeps edition 3. The second switches to edition 4 and takes
        // mirelo5Config, whose shown version then appears in playerConfig and in the title.
        EXPECT_EQ(ConfigImp::instance().editionType(), mirelo5 ? 4 : 3) << answer;
        if (mirelo5) {
            EXPECT_EQ(model().playerConfig.vershow, "5.1.1.1");
            EXPECT_NE(frame->findControl("titlename")->text().find("5.1.1.1"), std::string::npos);
        }
        closeFrame();
        // The install has started downloading from an unreachable address. Its timer, thread and
        // any error box are cleared before the next pass opens a new window.
        model().waitTimer.stop();
        model().downloadThread.stop(WorkerThread::kInfinite);
        if (DownloaderErrorBox* error = DownloaderErrorBox::current())
            error->close();
        pump();
    }
}

TEST_F(MainFrameTest, RunningPlayerIsEndedWhenTheUserContinues) {
    open();
    // true reports a running player, which opens the running-player notice.
    model().playerRunningCallback(true);
    const std::string key = ui::resources::textById("install_mainframe_running_notice");
    ASSERT_TRUE(msg::isBoxOpen(key));
    msg::MessageBoxWindow* box = msg::openBox(key);
    // Pressing the box's button that goes on with the installation.
    click(*box, boxButton(*box, "继续安装"));
    ASSERT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(key); }));
    // The waiting label gets the exist_wait text yet stays hidden. The install button and
    // protocoleLayout show again, and the window stays.
    EXPECT_EQ(frame->findControl("preReadyLabel")->text(), ui::resources::textById("exist_wait"));
    EXPECT_FALSE(shown("preReadyLabel"));
    EXPECT_TRUE(shown("installnowbtn"));
    EXPECT_TRUE(shown("protocoleLayout"));
    EXPECT_FALSE(frameGone);
}

TEST_F(MainFrameTest, ClosingTheSwitchWindowSwitchesToMirelo5) {
    open();
    frame->openTo32PlayerFrame();
    MRTo32PlayerFrame* switcher = MRTo32PlayerFrame::current();
    ASSERT_NE(switcher, nullptr);
    // Closing the switch window without choosing anything is expected to set edition type 4.
    switcher->close();
    ASSERT_TRUE(pumpUntil([] { return MRTo32PlayerFrame::current() == nullptr; }));
    EXPECT_EQ(ConfigImp::instance().editionType(), 4);
}

}  // namespace
}  // namespace mainframe_test
