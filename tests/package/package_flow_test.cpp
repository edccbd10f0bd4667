#include <glib.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
#include "utility/network_state.h"
#include "utility/transfer/transfer_rules.h"
#include "utility/unique_fd.h"

// Declared so the spawned copy inherits this process's variables after the two it adds.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A folder given at build time; its publisher-ca.pem becomes the trust anchor the model checks
// signatures against.
const std::string kPublishers = MIRELO_TEST_PUBLISHERS;
// Set in the copy of this program that runs in a network namespace of its own.
constexpr char kOfflineCopy[] = "MIRELO_TEST_OFFLINE_COPY";

// True only inside the spawned copy, where a test runs its body instead of spawning again.
bool isOfflineCopy() {
    return std::getenv(kOfflineCopy) != nullptr;
}

// Runs the current test again in a copy of this program inside new user and network namespaces, where no
// route leads off the machine; its exit status.
int runCurrentTestOffline() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string self = fs::read_symlink("/proc/self/exe").string();
    // The filter selects just the current test, so the copy runs only that test. Its
    // SetUpTestSuite sees the variable and brings loopback up.
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string unshare = "unshare", user = "--user", root = "--map-root-user", net = "--net";
    // Mapping the user to root gives the copy enough privilege inside its namespaces to change
    // interface flags without real root.
    char* argv[] = {unshare.data(), user.data(),   root.data(), net.data(),
                    self.data(),    filter.data(), nullptr};
    std::vector<std::string> variables = {std::string(kOfflineCopy) + "=1",
                                          // The kernel's routes decide, whatever service the desktop runs.
                                          "GIO_USE_NETWORK_MONITOR=netlink"};
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    for (char** variable = environ; *variable; ++variable)
        envp.push_back(*variable);
    envp.push_back(nullptr);
    pid_t pid = -1;
    // unshare is looked up in PATH. A spawn or wait failure returns -1, which the caller's
    // comparison with 0 reports as a failure.
    if (posix_spawnp(&pid, "unshare", nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A copy killed by a signal maps to 128 plus the signal number, as in a shell, so it can never
    // read as exit code 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A new network namespace starts with its loopback down.
bool bringLoopbackUp() {
    // The socket only serves as a handle for the interface ioctls, and UniqueFd closes it on every
    // return path.
    utility::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    // The request is zeroed and at most IFNAMSIZ-1 bytes are copied, so the name stays terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (!fd.valid() || ::ioctl(fd.get(), SIOCGIFFLAGS, &request) != 0)
        return false;
    // The current flags were read first, so only IFF_UP is added and the other flags are kept.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    return ::ioctl(fd.get(), SIOCSIFFLAGS, &request) == 0;
}

// Filled only by the model's callbacks; tests reset it with `outcome = {}` before each new run.
struct Outcome {
    bool ready = false;
    bool failed = false;
    bool packageHeld = false;
    std::string reason;
};

class PackageFlowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        TaskDispatcher::create();
        if (isOfflineCopy()) {
            ASSERT_TRUE(bringLoopbackUp());
        }
    }

    void SetUp() override {
        const fs::path root = home.root();
        standin::writeSettingsFile(root / "service.ini", "http://127.0.0.1:1", "0123456789abcdefghi", 3);
        service =
            std::make_unique<standin::StandinProcess>(root / "service", (root / "service.ini").string());
        ASSERT_TRUE(service->running()) << service->error();
        // The client's settings can only be written once the service runs and its base URL is
        // known. They are loaded before the model uses them.
        standin::writeSettingsFile(root / "client.ini", service->baseUrl(), "0123456789abcdefghi", 3);
        config::loadSettings((root / "client.ini").string());
        fs::create_directories(service->filesFolder());
        fs::copy_file(MIRELO_FLOW_PACKAGE, service->filesFolder() / "pkg.run");

        model.installFolder = home.file("install") + "/";
        model.playerConfig.ver = "0900020302";
        // The spare URL starts equal to the main one; tests that exercise the fallback point the
        // main URL at a missing path.
        model.playerConfig.url = service->baseUrl() + "/pkg.run";
        model.playerConfig.url_spare = model.playerConfig.url;
        model.trustAnchors = {kPublishers + "/publisher-ca.pem"};
        // The package descriptor is taken by value and only its validity is recorded, so UniqueFd
        // closes it when the lambda returns.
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
        // Waiting with no limit keeps the worker from touching the fixture after it is destroyed.
        // The test then waits for the log uploads to finish.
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

// The install folder starts empty, so the model logs "no cache". The main URL serves the file, so
// the spare is never tried.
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

// The first run only spawns the copy and checks its exit status; the copy runs the body with no
// route off the machine. The body shows that a missing connection does not stop the download from
// starting.
TEST_F(PackageFlowTest, WithoutAConnectionTheDownloadStillGoesAhead) {
    if (!isOfflineCopy()) {
        EXPECT_EQ(runCurrentTestOffline(), 0) << "the copy in a namespace without a network failed";
        return;
    }
    ASSERT_FALSE(utility::networkAvailable()) << "the namespace still reports a connection";
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.ready);
    EXPECT_TRUE(log.contains("download finished, success = 1, "));
}

TEST_F(PackageFlowTest, UnknownPackageUrlIsShownAsBeingLookedUp) {
    // With no package URL the model reports only -1, the getting-info state. The wait timer the
    // start leaves running is then stopped.
    model.playerConfig.url.clear();
    std::vector<int> percents;
    model.progressCallback = [&percents](int percent, std::uint64_t, std::uint64_t) {
        percents.push_back(percent);
    };
    model.startDownloadPlayerEx();
    model.waitTimer.stop();
    EXPECT_EQ(percents, std::vector<int>{-1});
    EXPECT_TRUE(log.contains("start downloader. bug getting player url"));
}

// A byte flipped at offset 100 must fail the signature check. The model then fetches the package
// again, seen as more GETs, and still ends ready. A valid cache is handed over without any
// request.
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
        // copy_file fails if the target exists, so the previous case's file is removed first.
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
        // The worker is stopped so the next case starts with no download still running.
        model.downloadThread.stop(WorkerThread::kInfinite);
        EXPECT_TRUE(outcome.ready);
        EXPECT_EQ(getsOf("/pkg.run") > getsBefore, c.damage);
        EXPECT_TRUE(log.contains("installer has downloaded"));
    }
}

// The served file is damaged, so the transfer itself succeeds but the check refuses the file with
// "-70_0". After a valid file is served, the retry asks the service again instead of reusing
// anything.
TEST_F(PackageFlowTest, RefusedDownloadIsReportedAsSuchAndFetchedAfreshOnRetry) {
    const fs::path served = service->filesFolder() / "pkg.run";
    {
        std::fstream file(served, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file.put('\x5a');
    }
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.reason, "-70_0") << "the transfer worked: its own codes would blame the network";
    const int getsOfRefused = getsOf("/pkg.run");
    EXPECT_GT(getsOfRefused, 0);
    // Nothing of the refused file is left for the retry to take.
    for (const auto& entry : fs::directory_iterator(model.installFolder))
        ADD_FAILURE() << "left behind: " << entry.path();

    fs::remove(served);
    fs::copy_file(MIRELO_FLOW_PACKAGE, served);
    outcome = {};
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.ready);
    EXPECT_GT(getsOf("/pkg.run"), getsOfRefused);
}

TEST_F(PackageFlowTest, CurlFromTheSpareUrlTakesOverWhenTheFirstMethodsFail) {
    // /missing.run sends the first methods to the spare URL. The single 503 on /pkg.run makes the
    // spare's first attempt fail, so the run reaches the curl methods.
    model.playerConfig.url = service->baseUrl() + "/missing.run";
    // Method 2's size request is refused, method 3 finds nothing, method 4 is served.
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.run", "status": 503, "times": 1})"));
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
    // With no "times" the 404 applies to every request, and both URLs are the same missing path,
    // so every method fails.
    ASSERT_TRUE(service->setFault(R"({"path": "/missing.run", "status": 404})"));
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.ready);
    // The platform methods take no error page for a size: -2 with the status.
    EXPECT_EQ(outcome.reason, "-2_404");
    EXPECT_TRUE(log.contains("download finished, success = 0, "));
    EXPECT_FALSE(fs::exists(packagePath()));
}

// A package that cannot be written locally is not helped by another method or mirror: the download
// stops after the first with the local write failure as its reason.
TEST_F(PackageFlowTest, LocalWriteFailureStopsAtOnce) {
    // Two parts whatever the size request took (a slow one would leave a single part).
    model.threadCount = 2;
    // A directory where the first part file goes makes opening it for writing fail with EISDIR.
    // That gives the reason "-60_" followed by the errno.
    fs::create_directories(packagePath() + ".part1");
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.reason, "-60_" + std::to_string(EISDIR));
    EXPECT_TRUE(utility::transfer::isLocalWriteFailure(outcome.reason));
    EXPECT_FALSE(log.contains("download by spare"));
    EXPECT_FALSE(log.contains("download by curl"));
}

TEST_F(PackageFlowTest, QuittingStopsWithoutOutcome) {
    // The rate limit keeps the transfer going long enough for progress to be reported. The first
    // progress callback then sets exitFlag as a quit would.
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.run", "rateLimit": 262144})"));
    model.progressCallback = [this](int, std::uint64_t, std::uint64_t) { model.exitFlag = true; };
    model.realDownloadPlayer();
    runWindowThread(std::chrono::seconds(20));
    ASSERT_TRUE(model.exitFlag);
    // Stopping the worker before pumping means anything it posted is already queued, and the 30
    // iterations dispatch it.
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
