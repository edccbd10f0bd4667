// The rules every single-request client keeps, whichever stack carries it, against the stand-in's
// faults: only a 2xx answer is kept, no answer is taken past its caller's cap, and a trickle ends by
// the stall rule.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/transfer/transfer_rules.h"

namespace {

namespace fs = std::filesystem;
using utility::transfer::StallRule;
using utility::transfer::StallWatch;
constexpr std::uint64_t kMiB = 1024 * 1024;

enum class Stack { kPlatform, kCurl };

void PrintTo(Stack stack, std::ostream* out) {
    *out << (stack == Stack::kPlatform ? "Platform" : "Curl");
}

class TransferRulesTest : public ::testing::TestWithParam<Stack> {
  protected:
    void SetUp() override {
        service = std::make_unique<standin::StandinProcess>(temp.path() / "data", "");
        ASSERT_TRUE(service->running()) << service->error();
        body = std::string(3 * kMiB, 'x');
        std::ofstream(service->filesFolder() / "file.bin", std::ios::binary) << body;
    }

    bool fetch(std::uint64_t cap, const StallRule& stall = {}) {
        const std::string url = service->baseUrl() + "/file.bin";
        if (GetParam() == Stack::kPlatform) {
            utility::CHttpDownloader platform(5);
            platform.setStallRule(stall);
            return platform.download2file(url, target.string(), cap);
        }
        MRCurlDownloader curl;
        curl.setStallRule(stall);
        return curl.downloadFile(target.string(), url, {}, cap);
    }

    std::uint64_t targetSize() const { return fs::exists(target) ? fs::file_size(target) : 0; }

    standin::TempFolder temp;
    std::unique_ptr<standin::StandinProcess> service;
    std::string body;
    fs::path target = temp.path() / "target.bin";
};

TEST_P(TransferRulesTest, EachRuleEndsItsFault) {
    struct Case {
        const char* fault;  // switched on for "/file.bin"
        std::uint64_t cap;
        bool stallShort;  // a stall rule of 1 KiB in 1 s
        bool ok;
        std::uint64_t mostKept;  // bytes the target may hold afterwards
    };
    const Case cases[] = {
        {nullptr, 4 * kMiB, false, true, 3 * kMiB},
        {R"({"path": "/file.bin", "status": 404})", 4 * kMiB, false, false, 0},
        {R"({"path": "/file.bin", "status": 500})", 4 * kMiB, false, false, 0},
        // announces more than the cap: refused before its body
        {nullptr, kMiB, false, false, 0},
        // announces nothing and never ends: cut at the cap
        {R"({"path": "/file.bin", "endless": true})", kMiB, false, false, kMiB + 64 * 1024},
        {R"({"path": "/file.bin", "trickle": 100})", 4 * kMiB, true, false, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "no fault");
        ASSERT_TRUE(service->clearFaults());
        if (c.fault) {
            ASSERT_TRUE(service->setFault(c.fault));
        }
        fs::remove(target);
        const StallRule stall = c.stallShort ? StallRule{1024, std::chrono::seconds(1)} : StallRule{};
        EXPECT_EQ(fetch(c.cap, stall), c.ok);
        EXPECT_LE(targetSize(), c.mostKept);
        if (c.ok) {
            EXPECT_EQ(standin::readFile(target), body);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothStacks, TransferRulesTest, ::testing::Values(Stack::kPlatform, Stack::kCurl),
                         [](const auto& info) { return info.param == Stack::kCurl ? "Curl" : "Platform"; });

TEST(StallWatchTest, EndsAWindowBelowTheFloorOnly) {
    using namespace std::chrono_literals;
    const auto start = StallWatch::Clock::time_point{};
    struct Step {
        std::chrono::milliseconds at;
        std::uint64_t received;
        bool stalled;
    };
    // floor 1024 bytes per 10 s window
    const Step steps[] = {
        {0ms, 0, false},    {9999ms, 0, false},  // the window is not over yet
        {10s, 1024, false}, {15s, 1100, false},  // a full window at the floor: a new one starts
        {20s, 2048, false}, {20s + 1ms, 2048, false},
        {30s, 3072, false}, {40s, 4095, true},  // 1023 bytes in the last window
    };
    StallWatch watch(StallRule{1024, 10s}, start);
    for (const Step& step : steps)
        EXPECT_EQ(watch.stalled(step.received, start + step.at), step.stalled) << step.at.count();
}

TEST(LocalWriteFailureTest, OnlyTheLocalWriteCodeCounts) {
    EXPECT_EQ(utility::transfer::failureReason(utility::transfer::kLocalWriteError, 28), "-60_28");
    EXPECT_TRUE(utility::transfer::isLocalWriteFailure("-60_28"));
    for (const char* other : {"0_0", "-9_404", "-600_28", "-60", "-60_", "60_28", ""})
        EXPECT_FALSE(utility::transfer::isLocalWriteFailure(other)) << other;
}

}  // namespace
