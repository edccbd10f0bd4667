// The controller with the real main window and boxes on a private X server: the system checks, the
// installer's channel through real datagrams, the hardware query's result after the window went, and
// shutdown against a service that never answers.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "base/log/log.h"
#include "config/config_imp.h"
#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/controller/controller_fixture.h"
#include "ui/boxes/message_box_window.h"
#include "ui/mainframe/main_frame.h"
#include "utility/ipc/channel_codes.h"
#include "utility/ipc/window_ipc.h"
#include "utility/ufile.h"

namespace controller_test {
namespace {

using utility::usystem::kArchitectureX64;
using utility::usystem::kArchitectureX86;

constexpr char kShowTag[] = "QVDownloaderImpl::showMainFrame";
constexpr char kOldSystemText[] =
    "此软件版本与正在运行的windows版本不兼容\r\n请更新为windows 7以上版本后重新安装";
constexpr char k32BitText[] = "当前模拟器不兼容 32 位操作系统，请下载兼容版本";
constexpr char kInstallErrorText[] = "安装失败，请点击“查看帮助”按顺序处理";

utility::usystem::SystemFacts system(int major, int architecture) {
    utility::usystem::SystemFacts facts;
    facts.reportedMajor = major;
    facts.reportedMinor = major > 5 ? 2 : 1;
    facts.trueMajor = major > 5 ? 10 : major;
    facts.currentBuild = "19045";
    facts.processArchitecture = kArchitectureX86;
    facts.nativeArchitecture = architecture;
    return facts;
}

TEST_F(ControllerTest, UnsupportedSystemsShowTheirBoxInsteadOfTheHardwareQuery) {
    struct Case {
        const char* name;
        int major;
        int architecture;
        int edition;
        const char* boxText;  // null: no box, the hardware query runs
        std::size_t button;
        const char* cancelReason;
        bool mainWindowCloses;
    } cases[] = {
        {"old system, 确定", 5, kArchitectureX64, kMirelo14, kOldSystemText, 0, "win_xp", true},
        {"32-bit Mirelo 9, 退出", 6, kArchitectureX86, kMirelo9, k32BitText, 1, "win_32", false},
        {"32-bit Mirelo 5 (64)", 6, kArchitectureX86, kMirelo5x64, k32BitText, 1, "win_32", false},
        {"32-bit Mirelo 14 goes on", 6, kArchitectureX86, kMirelo14, nullptr, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pretendSystem(system(c.major, c.architecture));
        ConfigImp::instance().setEditionType(c.edition);
        standin::LogCapture log;
        impl->showMainFrame();
        ASSERT_NE(impl->mainFrame(), nullptr);
        EXPECT_TRUE(pumpUntil([&] { return mapped(*impl->mainFrame()); }));
        EXPECT_EQ(log.has(kShowTag, "32 system!!!"), c.architecture == kArchitectureX86);
        if (c.boxText) {
            msg::MessageBoxWindow* box = waitForBox(c.boxText);
            ASSERT_NE(box, nullptr);
            clickBoxButton(box, c.button);
            ReceivedEvent cancel;
            ASSERT_TRUE(waitForEvent("user_cancel", &cancel));
            EXPECT_EQ(cancel.properties["cancel_reason"], c.cancelReason);
            EXPECT_EQ(cancel.properties["timing"], "UN_DL");
            EXPECT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(c.boxText); }));
            pump();
            EXPECT_EQ(impl->mainFrame() == nullptr, c.mainWindowCloses);
            EXPECT_EQ(quitCodes, c.mainWindowCloses ? std::vector<int>{0} : std::vector<int>{});
            EXPECT_FALSE(log.contains("mainboard ret"));
        } else {
            EXPECT_TRUE(pumpUntil([&] { return log.contains("mainboard2 ret"); }));
        }
        closeMainFrame();
        std::remove((service->dataFolder() / "collection.jsonl").c_str());
        quitCodes.clear();
    }
}

// As after a second copy's signal while the 32-bit box is open: still one box; its close button ends the
// run, and the next signal shows it again.
TEST_F(ControllerTest, ShowingAgainKeepsOne32BitBoxWhoseCloseButtonEndsTheRun) {
    pretendSystem(system(6, kArchitectureX86));
    ConfigImp::instance().setEditionType(kMirelo9);
    impl->showMainFrame();
    msg::MessageBoxWindow* box = waitForBox(k32BitText);
    ASSERT_NE(box, nullptr);
    impl->showMainFrame();
    pump();
    EXPECT_EQ(msg::openBox(k32BitText), box);
    click(*box, "closebtn");
    ASSERT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(k32BitText); }));
    EXPECT_EQ(quitCodes, std::vector<int>{0});
    EXPECT_NE(impl->mainFrame(), nullptr);
    impl->showMainFrame();
    EXPECT_NE(waitForBox(k32BitText), nullptr);
}

// The channel as the installer uses it: datagrams posted by another sender.
TEST_F(ControllerTest, InstallerMessagesThroughTheChannel) {
    useProcessReporter();
    standin::LogCapture log;
    ASSERT_TRUE(impl->entrance());
    QVDownloaderMainFrame* frame = impl->mainFrame();
    ASSERT_NE(frame, nullptr);

    utility::WindowIPC installer;
    ASSERT_TRUE(installer.open(utility::kDownloaderChannelName));
    ASSERT_TRUE(installer.postMessage(utility::kMsgInstallProgress, 42, 0));
    ASSERT_TRUE(pumpUntil([&] { return log.contains("install progress: 42"); }));
    EXPECT_EQ(model.runState, RunState::Initial);
    EXPECT_FALSE(frame->failureShown());

    ASSERT_TRUE(installer.postMessage(utility::kMsgInstallSuccess, 0, 0));
    ASSERT_TRUE(waitForEvent("complete_install"));
    EXPECT_TRUE(log.contains("install sucess"));
    EXPECT_EQ(model.runState, RunState::InstallSucceeded);

    const std::string package = model.packageFilePath();
    ASSERT_TRUE(utility::ufile::makeDir(model.installFolder));
    std::ofstream(package) << "package";
    ASSERT_TRUE(installer.postMessage(utility::kMsgInstallError, static_cast<std::uint64_t>(-3), 0));
    msg::MessageBoxWindow* box = waitForBox(kInstallErrorText);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(log.contains("install error -3"));
    EXPECT_TRUE(log.contains("player install error! -3"));
    EXPECT_TRUE(log.has("QVDownloaderModel::setDeletePackageByExist", "delete package"));
    EXPECT_EQ(model.runState, RunState::InstallFailed);
    EXPECT_TRUE(model.deletePackage);
    EXPECT_TRUE(frame->failureShown());
    EXPECT_TRUE(frame->quitOnClose());
    ReceivedEvent failure;
    ASSERT_TRUE(waitForEvent("downloader_install_fail", &failure));
    EXPECT_EQ(failure.properties["failure_reason"], "errorcode_-3");

    // The box's help button opens the help page in the browser and closes the main window. This desktop
    // has no handler for web pages, so the page goes to xdg-open: here one that writes down what it got.
    const std::string opened = home->file("opened.txt");
    const std::string opener =
        home->write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > " + opened + "\n");
    ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (home->file("bin") + ":" + path).c_str(), 1);
    click(*box, "bottombar");
    ASSERT_TRUE(pumpUntil([&] { return impl->mainFrame() == nullptr; }));
    EXPECT_EQ(quitCodes, std::vector<int>{0});
    EXPECT_TRUE(pumpUntil([&] { return standin::readFile(opened) == helpUrl(); }));
    ::setenv("PATH", path.c_str(), 1);

    model.uploadLogsOnExit = true;
    impl->shutdown();
    EXPECT_TRUE(log.has("QVDownloaderModel::clear", "need delete file:" + package));
    EXPECT_TRUE(log.has("QVDownloaderModel::clear", "delete file end"));
    EXPECT_TRUE(log.has("QVDownloaderModel::clear", "clear end"));
    EXPECT_FALSE(utility::ufile::exists(package));
    // The exit report is uploaded and sent before shutdown returns.
    ReceivedEvent exit;
    EXPECT_TRUE(waitForEvent("downloader_exit", &exit));
    EXPECT_EQ(exit.properties["failure_reason"], "downloading");
    ReceivedEvent start;
    EXPECT_TRUE(waitForEvent("start_download", &start));
    EXPECT_EQ(start.properties["ext_field"], model.exeName);
    for (const char* code : {"11126", "11125", "11124"})
        EXPECT_TRUE(log.contains(std::string("onHandleWindowIPC, msg = ") + code)) << code;
}

// Holds the hardware job inside its first board line until released, so that a test can act meanwhile.
class JobGate {
  public:
    JobGate() { previous_ = common::setLogSink(&JobGate::sink); }
    ~JobGate() {
        release();
        common::setLogSink(previous_.load());
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool jobWaiting() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }

  private:
    static void sink(const char* tag, int line, const char* message) {
        if (std::string(message).rfind("mainboard ret", 0) == 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            waiting_ = true;
            changed_.wait_for(lock, std::chrono::seconds(20), [] { return open_; });
        }
        if (const common::LogSink previous = previous_.load())
            previous(tag, line, message);
    }

    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline bool open_ = false;
    static inline bool waiting_ = false;
    // Set once the gate is in place, when other threads may already be logging through it.
    static inline std::atomic<common::LogSink> previous_{nullptr};
};

TEST_F(ControllerTest, TheHardwareResultIsDroppedWhenTheMainWindowIsGone) {
    standin::LogCapture log;
    JobGate gate;
    impl->showMainFrame();
    ASSERT_TRUE(pumpUntil([&] { return gate.jobWaiting(); }));
    closeMainFrame();
    ASSERT_EQ(impl->mainFrame(), nullptr);
    gate.release();
    EXPECT_TRUE(pumpUntil([&] { return log.contains("no main window, hardware result dropped"); }));
}

TEST_F(ControllerTest, ShutdownEndsWithinItsBoundsWhenTheServicesNeverAnswer) {
    // The configuration document never comes (the reporter's own bound is its own tests' concern).
    ASSERT_TRUE(service->setFault(R"({"hang": true, "path": "/mr/orvelleex"})"));
    ASSERT_TRUE(impl->entrance());
    // The configuration worker waits on the silent service when shutdown comes.
    ASSERT_TRUE(pumpUntil([&] { return service->arrivals("/mr/orvelleex") > 0; }));
    const auto start = std::chrono::steady_clock::now();
    impl->shutdown();
    const auto took = std::chrono::steady_clock::now() - start;
    // Three workers of 1000 ms, the uploads' 1000 ms and the reporter's 5000 ms, with room for a slow
    // machine: a hang shows as far more.
    EXPECT_LT(took, std::chrono::seconds(12));
    ASSERT_TRUE(service->clearFaults());
}

}  // namespace
}  // namespace controller_test
