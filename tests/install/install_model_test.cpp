// The model's installation steps end to end: the worker runs the real installer package, the channel
// carries its messages to the window thread, and the completion reaches the window layer's callbacks.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/tasks/task_dispatcher.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "tests/install/package_builder.h"
#include "tests/support/private_home.h"
#include "tests/tasks/main_context.h"
#include "utility/ipc/channel_codes.h"
#include "utility/ipc/window_ipc.h"

namespace {

// What the controller does with the installer's messages.
class Controller : public utility::IWindowIPCHandle {
  public:
    explicit Controller(QVDownloaderModel& model) : model_(model) {}
    void onHandleWindowIPC(std::uint32_t code, std::uint64_t, std::int64_t) override {
        if (code == utility::kMsgInstallSuccess)
            model_.onInstallSuccess();
    }

  private:
    QVDownloaderModel& model_;
};

TEST(InstallModel, CompletionFollowsTheInstallerAndTheWait) {
    test_support::PrivateHome home;
    TestMainContext context;
    TaskDispatcher::create();
    struct Case {
        const char* slowMs;
        unsigned waitMs;
        // What the window layer sees, in order: status 1 as "s", a failure code as its number.
        std::vector<std::string> seen;
        bool timedOut;
    } cases[] = {
        {nullptr, 20000, {"s"}, false},
        {"400", 150, {"-2", "s"}, true},
    };
    for (const auto& c : cases) {
        QVDownloaderModel model;
        Controller controller(model);
        utility::WindowIPC channel;
        ASSERT_TRUE(channel.create(utility::kDownloaderChannelName, &controller));
        if (c.slowMs)
            ::setenv("MIRELO_STANDIN_INSTALL_SLOW_MS", c.slowMs, 1);
        model.openId = "10086";
        model.installFolder = home.file("g/");
        model.playerConfig.ver = "0977000001";
        model.installerWaitMs = c.waitMs;
        const std::string package =
            ConfigImp::instance().getPackageFilePath(model.installFolder, "0977000001");
        home.write("g/.keep", "");
        ASSERT_TRUE(install_test::buildPackage(package));
        std::vector<std::string> seen;
        model.statusCallback = [&](int status) { seen.push_back(status == 1 ? "s" : "?"); };
        model.installResultCallback = [&](int code) { seen.push_back(std::to_string(code)); };

        model.startInstall(utility::UniqueFd(::open(package.c_str(), O_RDONLY | O_CLOEXEC)));
        EXPECT_EQ(model.runState, RunState::Installing);
        EXPECT_TRUE(model.installing);
        context.runUntil([&] { return seen.size() >= c.seen.size(); });
        model.installerThread.stop(WorkerThread::kInfinite);
        ::unsetenv("MIRELO_STANDIN_INSTALL_SLOW_MS");

        EXPECT_EQ(seen, c.seen) << c.waitMs;
        EXPECT_EQ(model.installWaitTimedOut, c.timedOut);
        EXPECT_EQ(model.runState, c.timedOut ? RunState::InstallSucceeded : RunState::Finished);
        EXPECT_FALSE(model.deletePackage);
    }
}

}  // namespace
