#include "tests/upload/upload_fixture.h"

#include <rapidjson/document.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "config/settings.h"
#include "report/reporter.h"
#include "report/upload/log_upload.h"
#include "standin/services/harness/settings_file.h"

namespace {

// Written into both settings files, so the client and the service use the same telemetry values.
constexpr const char* kSalt = "Up1oadSaltUp1oadSal";
constexpr long long kMultiplier = 4099;

// One service for the process; the reporter is process-wide and starts only once.
class ServiceEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Local time eight hours off UTC, so that the two cannot be mistaken for each other.
        setenv("TZ", "XYZ-8", 1);
        tzset();
        const auto serviceSettings = folder_.path() / "service.ini";
        standin::writeSettingsFile(serviceSettings, "http://127.0.0.1:1", kSalt, kMultiplier);
        service_ =
            std::make_unique<standin::StandinProcess>(folder_.path() / "service", serviceSettings.string());
        ASSERT_TRUE(service_->running()) << service_->error();
        const auto clientSettings = folder_.path() / "client.ini";
        // The client settings need the service's base URL, so they can only be written once the
        // service runs.
        standin::writeSettingsFile(clientSettings, service_->baseUrl(), kSalt, kMultiplier);
        config::loadSettings(clientSettings.string());
        const config::Settings& settings = config::settings();
        report::setUploadApiHost(settings.apiHost);
        MRReporter::instance().start(
            "openid-upload-test", kPcid,
            {settings.collectionHost, settings.telemetrySalt, settings.telemetryMultiplier});
    }
    void TearDown() override {
        // Waits up to 30 s for uploads still running, so none reach a stopped reporter or service.
        EXPECT_TRUE(report::waitForLogUploads(30000));
        MRReporter::instance().stop();
        service_.reset();
    }

    static standin::StandinProcess& service() { return *service_; }

  private:
    standin::TempFolder folder_;
    // Static so that the static service() accessor can reach it; reset in TearDown.
    static inline std::unique_ptr<standin::StandinProcess> service_;
};

// Registered during static initialization, before tests run; GoogleTest takes ownership of the
// environment.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);

// Polls every 20 ms and returns false after 30 s; waitForFailUrl then returns an empty optional.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

void UploadTest::SetUp() {
    // Assigning a new folder destroys the previous test's folder.
    home_ = std::make_unique<standin::TempFolder>();
    std::filesystem::create_directories(appData());
    setenv("HOME", home_->path().c_str(), 1);
    setenv("XDG_DATA_HOME", appData().c_str(), 1);
    // Clears faults a previous test may have left on the shared service.
    ASSERT_TRUE(service().clearFaults());
}

standin::StandinProcess& UploadTest::service() {
    return ServiceEnvironment::service();
}

std::string UploadTest::writeLog(const std::string& relativePath, std::size_t size, unsigned seed) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = i % 97 == 0 ? '\n' : static_cast<char>((i * 31 + seed) & 0xff);
    const auto path = appData() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode writes the bytes unchanged, so the returned content matches the file.
    std::ofstream(path, std::ios::binary) << content;
    return content;
}

void UploadTest::removeLogs() {
    std::filesystem::remove_all(appData() / "downloader");
    std::filesystem::remove_all(appData() / "orvelle9");
}

bool UploadTest::workFolderIsClean() const {
    const auto folder = appData() / "downloader" / "log_copy";
    // A work folder that is missing or empty counts as clean.
    return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
}

UploadOutcome UploadTest::upload(bool asynchronous) {
    // The callback fulfils the promise; the wait allows up to 60 s for it.
    std::promise<UploadOutcome> done;
    report::uploadLogFile(
        asynchronous,
        [&done](bool success, const std::string& objectName) {
            done.set_value({success, objectName});
        },
        kPcid);
    auto outcome = done.get_future();
    EXPECT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return outcome.get();
}

std::string UploadTest::storedObject(const std::string& objectName) const {
    // A missing object reads as an empty string, which tests treat as not stored.
    std::ifstream in(ServiceEnvironment::service().dataFolder() / "uploads" / objectName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> UploadTest::waitForFailUrl(const std::string& eventKey,
                                                      const std::string& reason) {
    std::optional<std::string> failUrl;
    // Rereads the whole collection file on each poll; each line is a JSON array of events, and the
    // first event with the given key and reason that has a "fail_url" ends the wait.
    waitFor([&] {
        for (const std::string& line : service().readLines("collection.jsonl")) {
            rapidjson::Document batch;
            batch.Parse(line.c_str());
            for (const auto& event : batch.GetArray()) {
                const auto& properties = event["properties"];
                if (event["eventKey"].GetString() == eventKey && properties.HasMember("failure_reason") &&
                    properties["failure_reason"].GetString() == reason && properties.HasMember("fail_url")) {
                    failUrl = properties["fail_url"].GetString();
                    return true;
                }
            }
        }
        return false;
    });
    return failUrl;
}

std::string expectedPackedLog(const std::vector<ExpectedSource>& sources) {
    std::string packed;
    for (const ExpectedSource& source : sources) {
        // Each source gets a banner line and then its tail: a 100000-byte log with a 49152-byte
        // limit contributes from offset 50848.
        packed += "==================== " + source.name + " ====================\r\n\n";
        const std::size_t size = source.content.size();
        packed += source.content.substr(size > source.tailBytes ? size - source.tailBytes : 0);
    }
    return packed;
}
