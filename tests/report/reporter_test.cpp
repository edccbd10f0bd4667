#include "report/reporter.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <set>
#include <thread>

#include "config/settings.h"
#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"

namespace {

// Reads the values just loaded from client.ini, so the reporter signs and sends exactly as that
// file says.
report::CollectionTarget collectionTarget() {
    const config::Settings& settings = config::settings();
    return {settings.collectionHost, settings.telemetrySalt, settings.telemetryMultiplier};
}

// By default both settings files get this salt and multiplier, so the service accepts the
// reporter's signatures.
constexpr const char* kSalt = "Rk3vQ8mZp1Lw6Tn0Yc5";
constexpr long long kMultiplier = 7919;

// "%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X": upper-case hex but the third group.
bool isGuidText(const std::string& text) {
    const std::string shape = "UUUUUUUU_UUUU_llll_UUUU_UUUUUUUUUUUU";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        if ((shape[i] == '_' && c != '_') || (shape[i] == 'U' && !digit && !(c >= 'A' && c <= 'F')) ||
            (shape[i] == 'l' && !digit && !(c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Names come back in document order, so tests check both the set of members and their order.
std::vector<std::string> memberNames(const rapidjson::Value& object) {
    std::vector<std::string> names;
    for (const auto& member : object.GetObject())
        names.push_back(member.name.GetString());
    return names;
}

// A stand-in collection service and a reporter pointed at it. The service checks signatures with
// `serviceSalt`, the reporter signs with kSalt.
class ReporterTest : public ::testing::Test {
  protected:
    // The client file always signs with kSalt and points at the new service's baseUrl. Passing
    // another serviceSalt makes the service's signature check fail.
    void startService(const std::string& serviceSalt = kSalt) {
        standin::writeSettingsFile(temp.path() / "service.ini", "http://127.0.0.1:1", serviceSalt,
                                   kMultiplier);
        service = std::make_unique<standin::StandinProcess>(temp.path() / "data",
                                                            (temp.path() / "service.ini").string());
        ASSERT_TRUE(service->running()) << service->error();
        standin::writeSettingsFile(temp.path() / "client.ini", service->baseUrl(), kSalt, kMultiplier);
        config::loadSettings((temp.path() / "client.ini").string());
    }

    void SetUp() override { startService(); }
    void TearDown() override { reporter.stop(); }

    // Waits (bounded, generously) until `fileName` holds `count` lines, and returns them parsed.
    std::vector<rapidjson::Document> waitForLines(const std::string& fileName, std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The file is re-read every 20 ms. Whatever lines exist at the deadline are returned,
        // possibly fewer than count, so callers check the size themselves. Parse errors are not
        // checked here.
        std::vector<std::string> lines = service->readLines(fileName);
        while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lines = service->readLines(fileName);
        }
        std::vector<rapidjson::Document> parsed(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            parsed[i].Parse(lines[i].c_str());
        return parsed;
    }

    std::vector<rapidjson::Document> waitForBatches(std::size_t count) {
        return waitForLines("collection.jsonl", count);
    }

    // Waits (bounded) until the log holds `count` lines containing `text`.
    void waitForLog(const standin::LogCapture& log, const std::string& text, std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Counts capture lines containing text anywhere, so counts add up across everything logged
        // since the capture began.
        auto matches = [&] {
            auto lines = log.lines();
            return static_cast<std::size_t>(
                std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(text) != std::string::npos; }));
        };
        while (matches() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GE(matches(), count) << text;
    }

    // Starts the reporter and sends `eventKey` alone to a service whose upload route has `fault`; returns
    // once the request is on its way.
    void sendOneEventInto(const std::string& fault, const char* eventKey, const standin::LogCapture& log) {
        // The fault is in place before start, so the very first upload meets it. Waiting for "post
        // report quest" guarantees the request is on its way before the caller acts.
        ASSERT_TRUE(service->setFault(R"({"path": "/collection/biz/upload", )" + fault + "}"));
        reporter.start("openid", "pcid", collectionTarget());
        reporter.report(eventKey);
        reporter.flush();
        waitForLog(log, "post report quest", 1);
    }

    standin::TempFolder temp;
    std::unique_ptr<standin::StandinProcess> service;
    MRReporter reporter;
};

// No flush is called: reporting the third event is what sends the batch.
TEST_F(ReporterTest, ThirdEventSendsOneSignedBatchInQueueOrder) {
    reporter.start("openid-7", "PCID-0123456789abcdef0123456789ab", collectionTarget());
    reporter.report("start_download");
    reporter.report("download_progress", [](rapidjson::Value& properties, auto& allocator) {
        properties.AddMember("percent", 42, allocator);
    });
    reporter.report("install_start");

    auto batches = waitForBatches(1);
    ASSERT_EQ(batches.size(), 1u);
    const auto& batch = batches[0];
    ASSERT_TRUE(batch.IsArray());
    ASSERT_EQ(batch.Size(), 3u);
    std::set<std::string> eventIds;
    for (const auto& event : batch.GetArray()) {
        EXPECT_EQ(memberNames(event),
                  (std::vector<std::string>{"appId", "eventId", "eventKey", "timestamp", "properties"}));
        EXPECT_EQ(event["appId"].GetInt(), 1);
        EXPECT_TRUE(isGuidText(event["eventId"].GetString())) << event["eventId"].GetString();
        eventIds.insert(event["eventId"].GetString());
        // Timestamps are in milliseconds but whole seconds, so they divide by 1000.
        EXPECT_EQ(event["timestamp"].GetInt64() % 1000, 0);
        EXPECT_STREQ(event["properties"]["openid"].GetString(), "openid-7");
        EXPECT_STREQ(event["properties"]["mnq_mac"].GetString(), "PCID-0123456789abcdef0123456789ab");
        EXPECT_STREQ(event["properties"]["device_id"].GetString(), "PCID-0123456789abcdef0123456789ab");
        EXPECT_STREQ(event["properties"]["downloader_version"].GetString(), "26.04.21");
    }
    EXPECT_EQ(eventIds.size(), 3u);
    EXPECT_STREQ(batch[0]["eventKey"].GetString(), "start_download");
    EXPECT_STREQ(batch[1]["eventKey"].GetString(), "download_progress");
    EXPECT_STREQ(batch[2]["eventKey"].GetString(), "install_start");
    // The fixed common properties come first in this order, and the callback's members follow
    // them.
    EXPECT_EQ(memberNames(batch[0]["properties"]),
              (std::vector<std::string>{"downloader_version", "mnq_mac", "device_id", "openid"}));
    EXPECT_EQ(memberNames(batch[1]["properties"]),
              (std::vector<std::string>{"downloader_version", "mnq_mac", "device_id", "openid", "percent"}));

    auto requests = waitForLines("requests.jsonl", 1);
    ASSERT_EQ(requests.size(), 1u);
    const auto& headers = requests[0]["headers"];
    // The signature header is 8 characters long. The timestamp header is 13 digits, a millisecond
    // count.
    EXPECT_EQ(std::string(headers["signature"].GetString()).size(), 8u);
    const std::string timestamp = headers["timestamp"].GetString();
    EXPECT_EQ(timestamp.size(), 13u);
    EXPECT_EQ(timestamp.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_STREQ(headers["Content-Type"].GetString(), "application/json;charset=UTF-8");
}

// Events queued before start are kept and go together when stop runs. setPlayerVersion, set before
// start, puts mnq_version first in the properties of those queued events too.
TEST_F(ReporterTest, EventsQueuedBeforeStartGoTogetherAtStop) {
    reporter.report("first");
    reporter.report("second");
    reporter.setPlayerVersion("9.0.1.2");
    reporter.start("openid", "pcid", collectionTarget());
    reporter.stop();

    auto batches = waitForBatches(1);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Size(), 2u);
    EXPECT_STREQ(batches[0][0]["eventKey"].GetString(), "first");
    EXPECT_STREQ(batches[0][1]["eventKey"].GetString(), "second");
    EXPECT_EQ(
        memberNames(batches[0][0]["properties"]),
        (std::vector<std::string>{"mnq_version", "downloader_version", "mnq_mac", "device_id", "openid"}));
    EXPECT_STREQ(batches[0][0]["properties"]["mnq_version"].GetString(), "9.0.1.2");
}

TEST_F(ReporterTest, FlushSendsALoneEventAndStopWithNothingQueuedSendsNothing) {
    standin::LogCapture log;
    reporter.start("openid", "pcid", collectionTarget());
    reporter.report("click_install");
    reporter.flush();
    auto batches = waitForBatches(1);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].Size(), 1u);
    // Waiting for the reply's log line ensures the first send has ended before stop runs, which
    // then finds an empty queue.
    waitForLog(log, "report ret:", 1);
    reporter.stop();
    EXPECT_TRUE(log.has("MRReporter::_threadReport", "no body"));
    // Only the flush's request reached the service; stop's empty queue produced "no body" and no
    // second request.
    EXPECT_EQ(service->readLines("requests.jsonl").size(), 1u);
}

// 2500 queued events go as 1000, 1000 and 500, so each batch is capped at 1000 and none is
// rejected.
TEST_F(ReporterTest, AFloodOfEventsGoesInBoundedBatchesWithNothingLost) {
    for (int i = 0; i < 2500; ++i)
        reporter.report("flood");
    reporter.start("openid", "pcid", collectionTarget());
    reporter.flush();
    auto batches = waitForBatches(3);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].Size(), 1000u);
    EXPECT_EQ(batches[1].Size(), 1000u);
    EXPECT_EQ(batches[2].Size(), 500u);
    EXPECT_TRUE(service->readLines("collection_rejected.jsonl").empty());
}

TEST_F(ReporterTest, PropertiesWithAnyTextArriveIntact) {
    // Non-ASCII text, quotes, control characters and an embedded NUL. The NUL string is built with
    // an explicit length of 12 so it survives.
    const std::vector<std::string> texts = {
        "安装失败：磁盘空间不足",
        "😀🎮 emoji",
        R"(quotes " and ' and \ backslash)",
        std::string("controls \x01\x02\t\n\r\x1f end"),
        std::string("nul \0 inside", 12),
        "</script><b>&amp;",
    };
    reporter.start("开放标识", "pcid", collectionTarget());
    reporter.report("unicode", [texts](rapidjson::Value& properties, auto& allocator) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The name is copied with the allocator because the temporary string dies before the
            // batch is written.
            rapidjson::Value name(("text" + std::to_string(i)).c_str(), allocator);
            // Both the value and the comparison below use explicit lengths, so the text after the
            // NUL is checked as well.
            properties.AddMember(name, rapidjson::Value(texts[i].data(), texts[i].size(), allocator),
                                 allocator);
        }
    });
    reporter.flush();

    auto batches = waitForBatches(1);
    ASSERT_EQ(batches.size(), 1u);
    const auto& properties = batches[0][0]["properties"];
    EXPECT_STREQ(properties["openid"].GetString(), "开放标识");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& value = properties[("text" + std::to_string(i)).c_str()];
        EXPECT_EQ(std::string(value.GetString(), value.GetStringLength()), texts[i]) << i;
    }
}

TEST_F(ReporterTest, BatchWithABadSignatureIsRefusedAndKeptApart) {
    // The first service is ended before a second one starts with a salt that differs from the
    // reporter's.
    service.reset();
    startService("another-salt-19-chr");
    standin::LogCapture log;
    reporter.start("openid", "pcid", collectionTarget());
    reporter.report("a");
    reporter.report("b");
    reporter.report("c");
    // Three reports send the batch without a flush. The service files it with reason "signature",
    // answers 403, and writes nothing to collection.jsonl.
    auto rejected = waitForLines("collection_rejected.jsonl", 1);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_STREQ(rejected[0]["reason"].GetString(), "signature");
    waitForLog(log, R"(report ret:{"code":403,"msg":"bad signature"})", 1);
    EXPECT_TRUE(service->readLines("collection.jsonl").empty());
}

// The service refuses, babbles or never answers: that batch is dropped, the next one still goes.
TEST_F(ReporterTest, SurvivesAFailingServiceAndSendsLaterBatches) {
    standin::LogCapture log;
    // Without the 500 ms timeout the "hang" case would never log a reply.
    reporter.setRequestTimeoutMs(500);
    reporter.start("openid", "pcid", collectionTarget());
    const std::vector<std::string> faults = {R"("status": 500)", R"("garbage": true)", R"("hang": true)"};
    for (std::size_t i = 0; i < faults.size(); ++i) {
        ASSERT_TRUE(service->setFault(R"({"path": "/collection/biz/upload", )" + faults[i] + "}"));
        reporter.report("lost");
        reporter.flush();
        // Each fault round adds two "report ret:" lines, one for "lost" and one for "kept", hence
        // 2i+1 then 2i+2. In the third round (i = 2) that is 5, then 6.
        waitForLog(log, "report ret:", 2 * i + 1);
        ASSERT_TRUE(service->clearFaults());
        reporter.report("kept");
        reporter.flush();
        waitForLog(log, "report ret:", 2 * i + 2);
    }
    // Only the three "kept" batches reach the collection file; the faulted ones are gone.
    auto batches = waitForBatches(faults.size());
    ASSERT_EQ(batches.size(), faults.size());
    for (const auto& batch : batches) {
        ASSERT_EQ(batch.Size(), 1u);
        EXPECT_STREQ(batch[0]["eventKey"].GetString(), "kept");
    }
}

// The player started (its event reported) while the last batch was on its way, then the window closed:
// the event goes before the stop ends.
TEST_F(ReporterTest, AnEventReportedWhileABatchIsOnItsWayGoesAtStop) {
    standin::LogCapture log;
    // The 300 ms delay keeps the first batch in flight while "last" is reported and flushed. stop
    // must still send "last" as a second, one-event batch.
    sendOneEventInto(R"("delayMs": 300)", "first", log);
    reporter.report("last");
    reporter.flush();
    reporter.stop();
    auto batches = waitForBatches(2);
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[1].Size(), 1u);
    EXPECT_STREQ(batches[1][0]["eventKey"].GetString(), "last");
}

TEST_F(ReporterTest, StopCancelsARequestTheServiceNeverAnswers) {
    standin::LogCapture log;
    // The hang has no request timeout set, so only stop can end this request.
    sendOneEventInto(R"("hang": true)", "stuck", log);
    reporter.stop();
    // The worker ended inside stop: its request was aborted, not left running.
    EXPECT_TRUE(log.has("MRCurlDownloader::postRequest",
                        "curl download error Operation was aborted by an application callback"));
    EXPECT_TRUE(log.has("MRReporter::_threadReport", "report ret:"));
}

}  // namespace

// A thread still reporting while the process exits (a log upload ending late) must find the reporter
// alive and stopped, never destroyed under it.
TEST(ReporterLifetime, ReportsDuringExitAfterStopAreHarmless) {
    // EXPECT_EXIT runs the block in a child process and requires exit code 0, with any output.
    // After stop, a detached thread keeps calling report while std::exit runs static destructors,
    // and the child must still end normally.
    EXPECT_EXIT(
        {
            MRReporter::instance().stop();
            std::thread([] {
                for (;;)
                    MRReporter::instance().report("late");
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
