#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tasks/task_dispatcher.h"
#include "config/settings.h"
#include "model/downloader_model.h"
#include "report/upload/log_upload.h"
#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/standin_process.h"
#include "tests/support/private_home.h"

namespace fs = std::filesystem;

namespace {

const std::string kPublishers = MIRELO_TEST_PUBLISHERS;

struct Outcome {
    bool ready = false;
    bool failed = false;
    bool packageHeld = false;
    std::string reason;
};

class PackageFlowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { TaskDispatcher::create(); }

    void SetUp() override {
        const fs::path root = home.root();
        standin::writeSettingsFile(root / "service.ini", "http://127.0.0.1:1", "0123456789abcdefghi", 3);
        service =
            std::make_unique<standin::StandinProcess>(root / "service", (root / "service.ini").string());
        ASSERT_TRUE(service->running()) << service->error();
        standin::writeSettingsFile(root / "client.ini", service->baseUrl(), "0123456789abcdefghi", 3);
        config::loadSettings((root / "client.ini").string());
        fs::create_directories(service->filesFolder());
        fs::copy_file(MIRELO_FLOW_PACKAGE, service->filesFolder() / "pkg.run");

        model.installFolder = home.file("install") + "/";
        model.playerConfig.ver = "0900020302";
        model.playerConfig.url = service->baseUrl() + "/pkg.run";
        model.playerConfig.url_spare = model.playerConfig.url;
        model.trustAnchors = {kPublishers + "/publisher-ca.pem"};
        model.packageReadyCallback = [this](utility::UniqueFd package) {
            outcome.ready = true;
            outcome.packageHeld = package.valid();
        };
        model.downloadFailedCallback = [this](const std::string& reason) {
            outcome.failed = true;
            outcome.reason = reason;
        };
    }

    void TearDown() override {
        model.downloadThread.stop(WorkerThread::kInfinite);
        EXPECT_TRUE(report::waitForLogUploads(30000));
    }

    // Runs the window thread until an outcome arrived (or the user quit) or `limit` passed.
    void runWindowThread(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!outcome.ready && !outcome.failed && !model.exitFlag && std::chrono::steady_clock::now() < end)
            g_main_context_iteration(nullptr, FALSE) || (g_usleep(10000), true);
    }

    std::string packagePath() const { return model.packageFilePath(); }

    // GET requests the service got for `path`.
    int getsOf(const std::string& path) const {
        int count = 0;
        for (const std::string& line : service->readLines("requests.jsonl"))
            count += line.find("\"GET\"") != std::string::npos && line.find(path) != std::string::npos;
        return count;
    }

    test_support::PrivateHome home;
    std::unique_ptr<standin::StandinProcess> service;
    standin::LogCapture log;
    QVDownloaderModel model;
    Outcome outcome;
};

TEST_F(PackageFlowTest, DownloadedPackageIsHandedOverVerified) {
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.ready);
    EXPECT_TRUE(outcome.packageHeld);
    EXPECT_TRUE(log.contains("no cache"));
    EXPECT_TRUE(log.contains("download finished, success = 1, "));
    EXPECT_FALSE(log.contains("download by spare"));
    EXPECT_TRUE(fs::exists(packagePath()));
}

TEST_F(PackageFlowTest, CachedPackageIsReusedOnlyWithAValidSignature) {
    struct Case {
        const char* what;
        bool damage;
    };
    for (const Case c : {Case{"valid", false}, Case{"one byte flipped", true}}) {
        SCOPED_TRACE(c.what);
        outcome = {};
        const int getsBefore = getsOf("/pkg.run");
        fs::create_directories(model.installFolder);
        fs::remove(packagePath());
        fs::copy_file(MIRELO_FLOW_PACKAGE, packagePath());
        if (c.damage) {
            std::fstream file(packagePath(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(100);
            file.put('\x5a');
        }
        model.realDownloadPlayer();
        // A valid package is handed over at once, before the window thread runs.
        EXPECT_EQ(outcome.ready, !c.damage);
        runWindowThread(std::chrono::seconds(60));
        model.downloadThread.stop(WorkerThread::kInfinite);
        EXPECT_TRUE(outcome.ready);
        EXPECT_EQ(getsOf("/pkg.run") > getsBefore, c.damage);
        EXPECT_TRUE(log.contains("installer has downloaded"));
    }
}

TEST_F(PackageFlowTest, CurlFromTheSpareUrlTakesOverWhenTheFirstMethodsFail) {
    model.playerConfig.url = service->baseUrl() + "/missing.run";
    // One part: the size request, the part and its retry of method 2 are refused, method 4 is served.
    model.setThreadCount(1);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.run", "status": 503, "times": 3})"));
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.ready);
    for (const char* line : {"download by spare", "download by curl", "download by curl spare",
                             "download finished, success = 1, "})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(PackageFlowTest, AllMethodsFailingReportTheLastCodes) {
    model.playerConfig.url = service->baseUrl() + "/missing.run";
    model.playerConfig.url_spare = model.playerConfig.url;
    ASSERT_TRUE(service->setFault(R"({"path": "/missing.run", "status": 404})"));
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.ready);
    // The platform methods take the error page's size and fail on the part: -9 with the status.
    EXPECT_EQ(outcome.reason, "-9_404");
    EXPECT_TRUE(log.contains("download finished, success = 0, "));
    EXPECT_FALSE(fs::exists(packagePath()));
}

TEST_F(PackageFlowTest, QuittingStopsWithoutOutcome) {
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.run", "rateLimit": 262144})"));
    model.progressCallback = [this](int, std::uint64_t, std::uint64_t) { model.exitFlag = true; };
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(20));
    ASSERT_TRUE(model.exitFlag);
    model.downloadThread.stop(WorkerThread::kInfinite);
    // Whatever the worker might have posted runs now.
    for (int i = 0; i < 30; ++i)
        g_main_context_iteration(nullptr, FALSE) || (g_usleep(10000), true);
    EXPECT_FALSE(outcome.ready);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(log.contains("download by spare"));
    EXPECT_FALSE(log.contains("download finished"));
}

}  // namespace
