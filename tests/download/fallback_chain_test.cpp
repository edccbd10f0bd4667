// The fallback chain: attempts in their order until one succeeds, each one's line logged before it,
// and no further attempt once the caller says none can help.

#include "utility/transfer/fallback_chain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "standin/services/harness/log_capture.h"

namespace {

using utility::transfer::ChainStep;
using utility::transfer::runFallbackChain;
using utility::transfer::Stack;

// Prefix of every expected log line, written as "Chain::test: " followed by the step's line.
constexpr const char* kTag = "Chain::test";

struct ChainCase {
    const char* what;
    std::vector<bool> outcomes;  // of the attempts, in order
    // After each failed attempt the chain asks goOn; with 0 it stops after the first failure, with
    // 1 after the second.
    int goOnUntil;               // goOn says yes this many times
    bool succeeded;
    // Expected attempts as "stack url", in order.
    std::vector<std::string> attempts;
    // Expected log lines without the tag; the first step has none, so a first success logs
    // nothing.
    std::vector<std::string> lines;
};

// Gives gtest the case name for failure messages instead of a byte dump of the struct.
void PrintTo(const ChainCase& c, std::ostream* out) {
    *out << c.what;
}

class FallbackChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(FallbackChainTest, RunsTheStepsInOrder) {
    const ChainCase& test = GetParam();
    // Four steps: the platform stack on the main then the spare url, then curl on both. The first
    // has no log line.
    const std::vector<ChainStep> steps = {{Stack::kPlatform, "main"},
                                          {Stack::kPlatform, "spare", "by spare"},
                                          {Stack::kCurl, "main", "by curl"},
                                          {Stack::kCurl, "spare", "by curl spare"}};
    std::vector<std::string> attempts;
    // Records each attempt and answers from outcomes by position.
    const auto attempt = [&](const char* stack, const std::string& url) {
        attempts.push_back(std::string(stack) + " " + url);
        // at() throws if the chain makes more attempts than the case lists, failing the test
        // instead of reading past the vector.
        return test.outcomes.at(attempts.size() - 1);
    };
    int asked = 0;
    standin::LogCapture log;
    // Two callables, one for each stack, map the chain's attempts onto attempt(), tagged by stack
    // name.
    const bool succeeded = runFallbackChain(kTag, steps,
                                            {[&](const std::string& url) { return attempt("platform", url); },
                                             [&](const std::string& url) { return attempt("curl", url); }},
                                            [&] { return asked++ < test.goOnUntil; });
    EXPECT_EQ(succeeded, test.succeeded);
    EXPECT_EQ(attempts, test.attempts);
    std::vector<std::string> expectedLines;
    for (const std::string& line : test.lines)
        expectedLines.push_back(std::string(kTag) + ": " + line);
    // The whole capture must equal the expected lines, so an extra or missing line fails.
    EXPECT_EQ(log.lines(), expectedLines);
}

// The last lambda names each instance after what, so every what must be a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackChainTest,
    ::testing::Values(ChainCase{"FirstSucceeds", {true}, 3, true, {"platform main"}, {}},
                      ChainCase{"CurlOnTheMainUrl",
                                {false, false, true},
                                3,
                                true,
                                {"platform main", "platform spare", "curl main"},
                                {"by spare", "by curl"}},
                      ChainCase{"AllFail",
                                {false, false, false, false},
                                3,
                                false,
                                {"platform main", "platform spare", "curl main", "curl spare"},
                                {"by spare", "by curl", "by curl spare"}},
                      ChainCase{"StoppedAfterTheFirst", {false}, 0, false, {"platform main"}, {}},
                      ChainCase{"StoppedAfterTheSecond",
                                {false, false},
                                1,
                                false,
                                {"platform main", "platform spare"},
                                {"by spare"}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.what); });

}  // namespace
