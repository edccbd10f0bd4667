// A package left by an earlier run installs while the configuration thread still waits for the
// profile answers: the window thread, the installer worker and the configuration thread share the
// model. Run under the thread sanitizer, this shows any field they reach without a hand-over.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/tasks/task_dispatcher.h"
#include "model/downloader_model.h"
#include "tests/profile/profile_test_env.h"
#include "tests/tasks/main_context.h"

namespace {

const std::string kDocument =
    R"({"mnq14": {"ver": "1400000014", "vershow": "14.0.0.14", "url": "http://127.0.0.1:9/mr14.exe"}})";

using CachedInstallTest = profile_test::ServiceTest;

TEST_F(CachedInstallTest, InstallsWhileTheProfileAnswersAreSlow) {
    TestMainContext context;
    TaskDispatcher::create();
    putData("orvelleex", kDocument);
    putData("properties/10086.json", R"({"data": {"packageName": "com.example.game",
        "desktopGameName": "Example", "startupTitle": "Title", "playerLoadingBgH": "h.jpg"}})");
    fault(R"({"path": "/mnq/properties", "delayMs": 1500})");
    ::setenv("MIRELO_STANDIN_INSTALL_SLOW_MS", "200", 1);

    QVDownloaderModel model;
    model.openId = "10086";
    model.installFolder = (home() / "install").string() + "/";
    model.trustAnchors = {std::string(MIRELO_TEST_PUBLISHERS) + "/publisher-ca.pem"};
    std::vector<int> seen;
    // The window layer's part: install what the package step hands over, and record how it ended.
    model.packageReadyCallback = [&](utility::UniqueFd package) { model.startInstall(std::move(package)); };
    model.statusCallback = [&](int status) { seen.push_back(status); };
    model.installResultCallback = [&](int code) { seen.push_back(code); };

    // The configuration thread tells the version once the document is read; the user presses Install then.
    bool configRead = false;
    model.playerVersionKnown = [&](const std::string&) { postToUi([&] { configRead = true; }); };
    model.startGetPlayerUrl();
    context.runUntil([&] { return configRead; });
    std::filesystem::create_directories(model.installFolder);
    std::filesystem::copy_file(MIRELO_CACHED_PACKAGE, model.packageFilePath());
    model.startDownloadPlayerEx();
    context.runUntil([&] { return !seen.empty(); });
    model.configThread.stop(WorkerThread::kInfinite);
    model.clear();
    ::unsetenv("MIRELO_STANDIN_INSTALL_SLOW_MS");

    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(model.runState, RunState::Finished);
    EXPECT_TRUE(log->contains("file sign ok"));
    EXPECT_EQ(requestCount("/mnq/properties"), 1);
    // The lookup's result was published whole once it came.
    const AppProfile profile = model.profile();
    EXPECT_EQ(profile.desktopGameName, "Example");
    EXPECT_EQ(profile.startupTitle, "Title");
    ASSERT_EQ(profile.apps.size(), 1u);
    EXPECT_EQ(profile.apps[0].packageName, "com.example.game");
}

}  // namespace
