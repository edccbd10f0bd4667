/*
 * Implements the main-window fixture. SetUp gives each test a private home with an install folder,
 * edition type 6, the shared model reset, and a network check that answers yes. TearDown closes
 * the window, stops the model's threads and timer, closes any open downloader boxes and resets the
 * model again. show creates the window with loopback addresses that refuse connections and waits
 * until it is mapped and the player check has started. open builds on show: it stops that check
 * and answers that no player runs.
 */
#include "tests/mainframe/main_frame_fixture.h"

#include <filesystem>

#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "ui/boxes/downloader_box.h"
#include "ui/boxes/downloader_error_box.h"
#include "ui/kit/container.h"
#include "utility/network_state.h"

namespace mainframe_test {
namespace {

// Refused at once: nothing listens on the discard port of the loopback.
constexpr char kNowhere[] = "http://127.0.0.1:9";

// Resets the fields the tests change, because QVDownloaderModel::instance() is one object shared
// by every test in the process.
void resetModel(QVDownloaderModel& model, const std::string& folder) {
    model.runState = RunState::Initial;
    model.installWaitTimedOut = false;
    model.installFolder = folder;
    model.playerPresent = false;
    model.bestPath.clear();
    model.gameFlag.clear();
    model.package.clear();
    model.publishProfile({});
    model.gameId.clear();
    // A known address keeps the configuration thread from starting.
    model.playerConfig = {"0900020302", "9.2.3.2", std::string(kNowhere) + "/p.run", ""};
    // The last two fields are shared under playerConfigLock, so they are reset with it held.
    std::lock_guard<std::mutex> lock(model.playerConfigLock);
    model.mirelo5Config = {};
    model.playerConfigRead = false;
}

// Depth-first search: the control itself first, then each child of a container in order. The first
// match wins, and null is returned when nothing matches.
ui::kit::Control* findByText(ui::kit::Control* control, const std::string& text) {
    if (!control)
        return nullptr;
    if (control->text() == text)
        return control;
    if (auto* container = dynamic_cast<ui::kit::Container*>(control))
        for (size_t i = 0; i < container->count(); ++i)
            if (ui::kit::Control* found = findByText(container->itemAt(i), text))
                return found;
    return nullptr;
}

}  // namespace

void MainFrameTest::SetUp() {
    BoxWindowTest::SetUp();
    // When the base fixture skips the test, none of the setup below runs.
    if (IsSkipped())
        return;
    home = std::make_unique<test_support::PrivateHome>();
    const std::string folder = home->file("games/Mirelo/");
    std::filesystem::create_directories(folder);
    ConfigImp::instance().setEditionType(6);
    resetModel(QVDownloaderModel::instance(), folder);
    // Every network check answers yes unless a test installs its own check.
    utility::setNetworkCheck([] { return true; });
}

void MainFrameTest::TearDown() {
    // A window is closed here only if still open; tests that saw it go have already set frame to
    // null.
    if (frame)
        closeFrame();
    QVDownloaderModel& model = QVDownloaderModel::instance();
    // Stopped with no time limit, so no model thread outlives the test or runs against the reset
    // model.
    model.checkMainExeThread.stop(WorkerThread::kInfinite);
    model.waitTimer.stop();
    model.downloadThread.stop(WorkerThread::kInfinite);
    if (DownloaderErrorBox* box = DownloaderErrorBox::current())
        box->close();
    if (DownloaderBox* box = DownloaderBox::current())
        box->close();
    // Lets the closes above take effect before the model is reset.
    pump();
    resetModel(model, "");
    utility::setNetworkCheck(nullptr);
    home.reset();
    BoxWindowTest::TearDown();
}

QVDownloaderMainFrame* MainFrameTest::show() {
    // Reset so that a window closed in an earlier loop pass does not read as gone.
    frameGone = false;
    frame = QVDownloaderMainFrame::create(
        QVDownloaderModel::instance(),
        {std::string(kNowhere) + "/home", std::string(kNowhere) + "/mry/xukeXieyi.html",
         std::string(kNowhere) + "/chat", std::string(kNowhere) + "/store.exe"});
    // The callback sets frameGone, which closeFrame and the tests wait on.
    frame->setDestroyCallback([this] { frameGone = true; });
    // The player check (and its network monitor) waits for the window's first frame.
    WorkerThread& check = QVDownloaderModel::instance().checkMainExeThread;
    // The check must not have started before the window is shown. The wait below then requires
    // both mapping and the start.
    EXPECT_FALSE(check.isStarted());
    frame->show();
    EXPECT_TRUE(pumpUntil([&] { return mapped(*frame) && check.isStarted(); }));
    return frame;
}

QVDownloaderMainFrame* MainFrameTest::open() {
    show();
    // Wait for the player check, then answer as a machine with no player running.
    QVDownloaderModel::instance().checkMainExeThread.stop(WorkerThread::kInfinite);
    pump();
    // Quit codes from start-up are forgotten, so a test sees only the ones it causes.
    quitCodes.clear();
    QVDownloaderModel::instance().playerRunningCallback(false);
    return frame;
}

void MainFrameTest::closeFrame() {
    frame->close();
    EXPECT_TRUE(pumpUntil([&] { return frameGone; }));
    // Set to null so TearDown does not close the window a second time.
    frame = nullptr;
}

bool MainFrameTest::shown(const char* control) const {
    const ui::kit::Control* c = frame->findControl(control);
    return c && c->isVisible();
}

ui::kit::Control* MainFrameTest::boxButton(ui::kit::Window& box, const std::string& label) {
    return findByText(box.root(), label);
}

void MainFrameTest::closeBox(const std::string& key) {
    msg::MessageBoxWindow* box = msg::openBox(key);
    // With no box open for the key there is nothing to close or wait for.
    if (!box)
        return;
    box->close();
    // Waits until no box with this key is open. The wait's result is not checked.
    pumpUntil([&] { return !msg::isBoxOpen(key); });
}

}  // namespace mainframe_test
