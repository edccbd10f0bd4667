// The main window on a real display: the Install action's waits and boxes, the path box, the close
// request in each run state, the failed state and the game look.

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "model/downloader_model.h"
#include "standin/services/harness/log_capture.h"
#include "tests/mainframe/main_frame_fixture.h"
#include "ui/boxes/box_text.h"
#include "ui/boxes/downloader_box.h"
#include "ui/boxes/downloader_error_box.h"
#include "ui/boxes/message_box_window.h"
#include "ui/kit/button.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/progress.h"
#include "ui/mainframe/box_prompts.h"
#include "ui/mainframe/progress_texts.h"
#include "ui/resources/skin_resources.h"

namespace mainframe_test {
namespace {

// Each key is a box's full text, markup included, looked up with msg::isBoxOpen and msg::openBox.
constexpr char kLicenceKey[] = "安装前请阅读并同意<c 6765F6>《许可协议》</c>。";
constexpr char kUnusablePathKey[] = "当前安装路径不可用，请重新选择安装路径";
constexpr char kInstallingKey[] = "正在安装，请不要退出<n><c 939395>因系统差异，可能耗时1-10分钟</c>";
constexpr char kSlowDiskKey[] = "磁盘速度较慢，安装要更长时间。确定退出吗？";
constexpr char kSystemFolderKey[] = "安装到系统目录下会影响引擎的运行，请选择新的目录";

TEST_F(MainFrameTest, ShownWindowLogsItsClientSize) {
    standin::LogCapture log;
    open();
    const ui::kit::Size size = frame->size();
    const std::string line =
        "OnSize, w = " + std::to_string(size.width) + ", h = " + std::to_string(size.height);
    // The size line appears only once the window handles its size event, so it is awaited. Its
    // numbers must match the window's own size.
    EXPECT_TRUE(pumpUntil([&] { return log.has("QVDownloaderMainFrame::OnSize", line); })) << line;
}

TEST_F(MainFrameTest, FolderRuleBoxesShowDriveNamesAsWrittenAndReturnTheAnswer) {
    open();
    // BoxPrompts is made directly on the open window, so its questions can be asked without an
    // install run.
    mainframe::BoxPrompts prompts(frame, {}, {});
    // A drive name full of box markup. The box must show it as literal text, in the form
    // msg::literalBoxText gives, not as formatting.
    const std::string hostile = "/media/<b>x</b><c #FF0000>";
    const std::string shown = msg::literalBoxText(hostile);
    struct Case {
        // ask runs a prompt and returns its answer. key is the whole expected box text, button the
        // label to press, and answer what ask must return.
        const char* what;
        std::function<bool()> ask;
        std::string key;
        const char* button;
        bool answer;
    } cases[] = {
        {"ssd, accepted", [&] { return prompts.askSsd(hostile, "/"); },
         "检测到" + shown + "所在的磁盘是机械硬盘，会使模拟器卡顿、加载慢。需要换成更流畅的固态硬盘(/)吗？",
         "好的", true},
        {"more space, declined", [&] { return prompts.askMoreSpace(hostile); },
         "该目录磁盘空间不足，会影响安装游戏和下载资源，需要换到空间更大的" + shown + "吗？", "不，谢谢",
         false},
    };
    for (const Case& c : cases) {
        // The prompt waits for its answer: the user answers from within that wait.
        bool clicked = false;
        std::string text;
        // Runs from a timer during the prompt's wait. Once the box is open and mapped, it records
        // the description and presses the button, only once.
        auto answer = [&] {
            msg::MessageBoxWindow* box = msg::openBox(c.key);
            if (!clicked && box && mapped(*box)) {
                text = box->findControl("descriptlabel")->text();
                click(*box, boxButton(*box, c.button));
                clicked = true;
            }
        };
        // A 20 ms GLib timeout on the default main context, which the prompt's wait has to run for
        // the answer to come.
        auto* source = g_timeout_source_new(20);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<decltype(answer)*>(data))();
                // Keeps firing until destroyed. clicked makes the later firings do nothing.
                return G_SOURCE_CONTINUE;
            },
            &answer, nullptr);
        // No destroy notify is given, so the source only points at answer, which stays on the
        // stack until the source is destroyed.
        g_source_attach(source, nullptr);
        EXPECT_EQ(c.ask(), c.answer) << c.what;
        // Destroy detaches the source from the context; unref drops the reference taken by
        // g_timeout_source_new.
        g_source_destroy(source);
        g_source_unref(source);
        // The description equals the key, so the hostile name came through as literal text.
        EXPECT_EQ(text, c.key) << c.what;
    }

    prompts.showSystemFolder();
    msg::MessageBoxWindow* box = msg::openBox(kSystemFolderKey);
    ASSERT_NE(box, nullptr);
    // The system-folder box must show its notice icon.
    EXPECT_TRUE(box->findControl("msgiconimage")->isVisible()) << "no notice icon";
    closeBox(kSystemFolderKey);
}

TEST_F(MainFrameTest, InstallBeforeTheEnvironmentIsReadyWaitsThenProceeds) {
    open();
    ASSERT_TRUE(shown("installnowbtn"));
    EXPECT_FALSE(shown("preReadyLabel"));
    // Pressing install before the virtualisation answer is recorded but held: page 0 and the
    // Initial state remain.
    click(*frame, "installnowbtn");
    ASSERT_TRUE(pumpUntil([&] { return frame->installRequested(); }));
    EXPECT_FALSE(frame->installStarted());
    EXPECT_EQ(frame->currentPage(), 0);
    EXPECT_EQ(model().runState, RunState::Initial);

    // The answer releases the held press at once: page 1, state Downloading, and the request
    // cleared.
    frame->onVTStatus(true, "board", "maker");
    EXPECT_TRUE(frame->installStarted());
    EXPECT_EQ(frame->currentPage(), 1);
    EXPECT_EQ(model().runState, RunState::Downloading);
    EXPECT_FALSE(frame->installRequested());
}

TEST_F(MainFrameTest, VirtualisationOffForAnotherEditionStillLetsTheUserInstall) {
    open();
    // SetUp's edition 6 is not the edition with the VT box, so virtualisation off still makes the
    // environment ready and install proceeds.
    frame->onVTStatus(false, "board", "maker");
    EXPECT_TRUE(frame->environmentReady());
    click(*frame, "installnowbtn");
    ASSERT_TRUE(pumpUntil([&] { return frame->installStarted(); }));
}

TEST_F(MainFrameTest, AgreeingInTheLicenceBoxStartsWithoutSelectingTheOption) {
    open();
    frame->onVTStatus(true, "", "");
    auto* option = frame->find<ui::kit::Option>("acceptprotocolopt");
    ASSERT_NE(option, nullptr);
    // With the licence option unselected, install first asks with the licence box.
    option->select(false);
    click(*frame, "installnowbtn");
    ASSERT_TRUE(pumpUntil([] { return msg::isBoxOpen(kLicenceKey); }));
    // boxLayout shows while a box stands over the window.
    EXPECT_TRUE(shown("boxLayout"));
    EXPECT_FALSE(frame->installStarted());

    msg::MessageBoxWindow* box = msg::openBox(kLicenceKey);
    click(*box, boxButton(*box, "同意并继续"));
    ASSERT_TRUE(pumpUntil([&] { return frame->installStarted(); }));
    EXPECT_EQ(frame->currentPage(), 1);
    // Agreeing in the box starts the install but leaves the option unselected.
    EXPECT_FALSE(option->isSelected());
    EXPECT_FALSE(shown("boxLayout"));
}

TEST_F(MainFrameTest, TypedUnusableFolderIsStoredAsTypedAndRefusedAtInstall) {
    open();
    frame->onVTStatus(true, "", "");
    click(*frame, "userdefinitionBtn");
    ASSERT_TRUE(pumpUntil([&] { return frame->customPathShown(); }));
    EXPECT_TRUE(shown("installpathui"));
    EXPECT_FALSE(shown("userdefinitionBtn"));
    // The slide ends with the path row at its place.
    ASSERT_TRUE(pumpUntil([&] { return frame->findControl("installpathui")->floatPosition().x == 290; }));
    EXPECT_EQ(frame->findControl("protocoleLayout")->floatPosition().x, 32);

    ui::kit::Control* edit = frame->findControl("pathedit");
    for (const std::string typed : {"games/relative", "/tmp/a|b"}) {
        // After the killfocus notification the model holds the text exactly as typed, even a
        // relative path or one with a pipe.
        edit->setText(typed);
        frame->sendNotify(edit, "killfocus");
        EXPECT_EQ(model().installFolder, typed);
    }
    // Only the install press checks the folder and opens the unusable-path box.
    click(*frame, "installnowbtn");
    ASSERT_TRUE(pumpUntil([] { return msg::isBoxOpen(kUnusablePathKey); }));
    EXPECT_TRUE(shown("boxLayout"));
    EXPECT_FALSE(frame->installStarted());
    closeBox(kUnusablePathKey);
    EXPECT_FALSE(shown("boxLayout"));
}

// The sum of the colour channels of every pixel the window paints.
std::uint64_t brightness(ui::kit::Window& window) {
    // Paints the window offscreen, so the sum does not depend on what the display shows.
    const ui::kit::Bitmap painted = ui::kit::renderWindow(window);
    std::uint64_t sum = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const std::uint32_t argb = painted.pixelAt(x, y);
            // Alpha is left out. The red, green and blue bytes of 0xAARRGGBB are added, so each
            // pixel gives 0 to 765.
            sum += ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
        }
    }
    return sum;
}

TEST_F(MainFrameTest, ExitAndDownloadFailureBoxesDimTheWindowUntilTheyGo) {
    open();
    const std::uint64_t clear = brightness(*frame);
    // A window painted all black would give the dimming check below nothing to measure.
    ASSERT_GT(clear, 0u);
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::function<ui::kit::Window*()> box;
    };
    // Three boxes over the window: a close request in the Initial state opens the exit box, -1_0
    // opens the download error box, and -70_0 opens the refused-package box.
    const Case cases[] = {
        {"exit box", [&] { frame->requestClose(); }, [] { return DownloaderBox::current(); }},
        {"download error box", [] { model().downloadFailedCallback("-1_0"); },
         [] { return DownloaderErrorBox::current(); }},
        {"refused package box", [] { model().downloadFailedCallback("-70_0"); },
         [] { return msg::openBox(ui::resources::textById("download_refused_package")); }},
    };
    for (const Case& c : cases) {
        // Reset on each pass so that the close request meets the Initial state and opens the exit
        // box.
        model().runState = RunState::Initial;
        c.raise();
        ui::kit::Window* box = nullptr;
        // The predicate stores what it finds in box, so the loop ends holding the mapped box.
        ASSERT_TRUE(pumpUntil([&] { return (box = c.box()) && mapped(*box); })) << c.name;
        EXPECT_TRUE(shown("boxLayout")) << c.name;
        // Half-transparent black over the whole window: at most a little over half as bright.
        EXPECT_LT(brightness(*frame), clear * 6 / 10) << c.name;
        box->close();
        ASSERT_TRUE(pumpUntil([&] { return c.box() == nullptr; })) << c.name;
        EXPECT_FALSE(shown("boxLayout")) << c.name;
        // Once the box is gone the window paints exactly as before, so the dimming leaves nothing
        // behind.
        EXPECT_EQ(brightness(*frame), clear) << c.name;
    }
}

// The window stays dimmed while any box over it is open, whichever goes first.
TEST_F(MainFrameTest, TwoBoxesOverTheWindowKeepItDimmedUntilBothGo) {
    open();
    model().runState = RunState::Initial;
    model().downloadFailedCallback("-1_0");
    ASSERT_TRUE(
        pumpUntil([] { return DownloaderErrorBox::current() && mapped(*DownloaderErrorBox::current()); }));
    frame->requestClose();
    ASSERT_TRUE(pumpUntil([] { return DownloaderBox::current() && mapped(*DownloaderBox::current()); }));
    // The exit box, opened second, is closed first.
    DownloaderBox::current()->close();
    ASSERT_TRUE(pumpUntil([] { return DownloaderBox::current() == nullptr; }));
    EXPECT_TRUE(shown("boxLayout")) << "the download error box is still open";
    DownloaderErrorBox::current()->close();
    ASSERT_TRUE(pumpUntil([] { return DownloaderErrorBox::current() == nullptr; }));
    EXPECT_FALSE(shown("boxLayout"));
}

TEST_F(MainFrameTest, CloseWhileInstallingExplainsAndKeepsTheWindow) {
    open();
    struct Case {
        bool slowDisk;
        const char* key;
        bool byButton;
    };
    for (const Case& c : {Case{false, kInstallingKey, true}, Case{false, kInstallingKey, false},
                          Case{true, kSlowDiskKey, true}}) {
        // In the Installing state a close, by button or by request, opens an explanation instead
        // of closing. installWaitTimedOut selects the slow-disk text.
        model().runState = RunState::Installing;
        model().installWaitTimedOut = c.slowDisk;
        if (c.byButton)
            click(*frame, "closebtn");
        else
            frame->requestClose();
        ASSERT_TRUE(pumpUntil([&] { return msg::isBoxOpen(c.key); })) << c.key;
        EXPECT_FALSE(frameGone);
        EXPECT_TRUE(mapped(*frame));
        // No quit code: the run goes on.
        EXPECT_TRUE(quitCodes.empty());
        closeBox(c.key);
    }
}

TEST_F(MainFrameTest, AfterAnInstallerErrorCloseEndsTheRunAndLateStatusChangesNothing) {
    open();
    frame->selectPage(1);
    model().runState = RunState::InstallFailed;
    // After entering the failed state, the installation counts as ended with its failure shown.
    frame->enterFailedState();
    EXPECT_TRUE(frame->installEnded());
    EXPECT_TRUE(frame->failureShown());
    auto* bar = frame->find<ui::kit::Progress>("installprogressbar");
    // A known bar value, so a change made by a late status would show.
    bar->setValue(42);

    // Two successful statuses after the failure change neither the page, the bar nor the quit
    // codes.
    model().statusCallback(1);
    model().statusCallback(1);
    EXPECT_EQ(frame->currentPage(), 1);
    EXPECT_EQ(bar->value(), 42);
    EXPECT_TRUE(quitCodes.empty());

    // Closing in the failed state ends the run with code 0.
    click(*frame, "closebtn");
    ASSERT_TRUE(pumpUntil([&] { return !quitCodes.empty(); }));
    EXPECT_EQ(quitCodes, std::vector<int>{0});
}

TEST_F(MainFrameTest, DownloadProgressAndInstallingCounterOnPageOne) {
    open();
    frame->selectPage(1);
    // A percent of -1 shows the getting-info text with an empty file label.
    model().progressCallback(-1, 0, 0);
    EXPECT_EQ(frame->findControl("installprogresslabel")->text(), mainframe::kGettingInfoText);
    EXPECT_EQ(frame->findControl("filenamelabel")->text(), "");
    // 512 KiB of 1 GiB shows the done size in KB and the total in M. The bar then reads 3, and a
    // later call with 50 and no bytes done leaves it at 3.
    model().progressCallback(1, 512 * 1024, 1ull << 30);
    EXPECT_EQ(frame->findControl("filenamelabel")->text(), "512KB<c b8b8ba> / 1024M</c>");
    EXPECT_EQ(frame->find<ui::kit::Progress>("installprogressbar")->value(), 3);
    model().progressCallback(50, 0, 1ull << 30);
    EXPECT_EQ(frame->find<ui::kit::Progress>("installprogressbar")->value(), 3);
}

TEST_F(MainFrameTest, GameLookFromTheConfigurationThread) {
    open();
    const std::string icon = home->write("mrdownloader/icon.png", "not really a png");
    // A name made of markup, expected on the label as literal text.
    const std::string name = "<b>@prompt</b>";
    // imageCallback is called from another thread, as the configuration thread would call it. The
    // window's changes are awaited by pumping.
    std::thread([&] { model().imageCallback("", icon, name); }).join();
    ASSERT_TRUE(pumpUntil([&] { return shown("gameLayout"); }));
    EXPECT_FALSE(shown("iconMnqControl"));
    EXPECT_EQ(frame->findControl("nameLabel")->text(), msg::literalBoxText(name));

    const std::string background = home->write("mrdownloader/bg.png", "x");
    // A background alone switches to the background image with its mask and hides the game row.
    std::thread([&] { model().imageCallback(background, "", ""); }).join();
    ASSERT_TRUE(pumpUntil([&] { return frame->findControl("backgroundImage")->bkImage() == background; }));
    EXPECT_TRUE(shown("maskLayerControl"));
    EXPECT_FALSE(shown("gameLayout"));
}

}  // namespace
}  // namespace mainframe_test
