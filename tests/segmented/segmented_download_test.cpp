/*
 * Runs both segmented downloaders, the curl one and the HTTP one, against a local test service
 * through SegmentedFixture, once for each Kind. Each test serves a package and may set faults on
 * the service: redirects, error statuses, dropped or slowed connections, or a changed file. It
 * then checks the Attempt's flag and codes, the joined target, the part files left behind, the
 * ranges the service logged, and the log lines. code takes the curl value first and the HTTP one
 * second, as the failure cases pair them.
 */
#include <curl/curl.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/tasks/task_dispatcher.h"
#include "download/segmented/mul_curl_downloader.h"
#include "download/segmented/mul_http_downloader.h"
#include "standin/services/harness/log_capture.h"
#include "tests/segmented/segmented_fixture.h"

namespace segmented_test {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kMiB = 1024 * 1024;

class SegmentedDownloadTest : public SegmentedFixture {};

// 16 MiB + 3 is 16777219 bytes. Half of that, 8388609, makes the first range 0-8388608, and the
// last range takes the extra byte up to 16777218. The two parts run at once, so the logged ranges
// are sorted before comparing. The error slot still reads -777 after success.
TEST_P(SegmentedDownloadTest, DownloadsInTwoRangesAndJoins) {
    servePackage(16 * kMiB + 3);
    standin::LogCapture log;
    const Attempt attempt = download();
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_EQ(attempt.error, -777);
    EXPECT_TRUE(targetBytes() == content);
    EXPECT_FALSE(fs::exists(part(0)));
    EXPECT_FALSE(fs::exists(part(1)));
    EXPECT_FALSE(fs::exists(target + ".parts"));
    EXPECT_EQ(threadCount.load(), 2);
    std::vector<std::string> ranges = rangesAsked();
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-8388608", "bytes=8388609-16777218"}));
    const std::string tag =
        isCurl() ? "MRMulCurlDownloader::downloadFile" : "MRMulHttpDownloader::downloadFile";
    EXPECT_TRUE(log.has(tag, "crach end"));
    EXPECT_TRUE(log.has(tag, "part 1: start 8388609 end 16777218 filePath " + part(1)));
    EXPECT_TRUE(log.has("QVDownloaderModel::calcThreadCount", "count is 2"));
    EXPECT_TRUE(log.has(tag, "heart thread end"));
}

// Every request of the download (the size request and each range) follows at most five redirects.
TEST_P(SegmentedDownloadTest, RedirectsAreFollowedForFiveHopsAtMost) {
    // For 5 hops, /hop1 to /hop5 each redirect onward and /hop5 points at /pkg.bin: five
    // redirects, which is allowed. For 6 hops there is one more redirect, so no range is asked and
    // no target appears. clearFaults drops the previous round's chain, and the target is removed
    // so the first round's file does not count.
    servePackage(4 * kMiB);
    for (const int hops : {5, 6}) {
        SCOPED_TRACE(std::to_string(hops) + " hops");
        ASSERT_TRUE(service->clearFaults());
        for (int hop = 1; hop <= hops; ++hop) {
            const std::string next = hop == hops ? "/pkg.bin" : "/hop" + std::to_string(hop + 1);
            ASSERT_TRUE(service->setFault(R"({"path": "/hop)" + std::to_string(hop) + R"(", "redirect": ")" +
                                          next + R"("})"));
        }
        fs::remove(target);
        const std::size_t rangesBefore = rangesAsked().size();
        const Attempt attempt = downloadFrom(service->baseUrl() + "/hop1");
        EXPECT_EQ(attempt.ok, hops == 5) << attempt.error << " " << attempt.detail;
        if (attempt.ok) {
            EXPECT_TRUE(targetBytes() == content);
            EXPECT_GT(rangesAsked().size(), rangesBefore);
        } else {
            EXPECT_EQ(rangesAsked().size(), rangesBefore);
            EXPECT_FALSE(fs::exists(target));
        }
    }
}

// Each failing answer fails its part, which is tried once more; the first failing part's codes are
// the call's.
TEST_P(SegmentedDownloadTest, FailingAnswersGiveTheirCodesAfterOneRetry) {
    servePackage(8 * kMiB);
    struct Case {
        const char* fault;
        int curlError, httpError, curlDetail, httpDetail;
        const char *curlLog, *httpLog;
        bool refused;  // nothing of the answer may reach a part file
    };
    // Each case lists the fault, the curl and HTTP error and detail codes, the log phrase for each
    // kind, and whether the answer must be kept out of part 0. A 404, a 416 or a wrong range is
    // refused before any byte is written. A drop after 1 MiB leaves bytes behind and gives the
    // partial-input codes.
    const Case cases[] = {
        {R"({"path": "/pkg.bin", "status": 404, "rangedOnly": true})", -103, -9, 404, 404, "http error : 404",
         "query sucess code  404", true},
        {R"({"path": "/pkg.bin", "status": 416, "rangedOnly": true})", -103, -9, 416, 416, "http error : 416",
         "query sucess code  416", true},
        {R"({"path": "/pkg.bin", "wrongRange": true})", -103, -9, 206, 206, "bad range answer 206",
         "bad range answer 206", true},
        {R"({"path": "/pkg.bin", "dropAfter": 1048576, "rangedOnly": true})", -102, -11, CURLE_PARTIAL_FILE,
         G_IO_ERROR_PARTIAL_INPUT, "download error code:18", "error read 1048576", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(service->setFault(c.fault));
        standin::LogCapture log;
        const Attempt attempt = download();
        EXPECT_FALSE(attempt.ok) << c.fault;
        EXPECT_EQ(attempt.error, code(c.curlError, c.httpError)) << c.fault;
        EXPECT_EQ(attempt.detail, code(c.curlDetail, c.httpDetail)) << c.fault;
        EXPECT_TRUE(log.contains(isCurl() ? c.curlLog : c.httpLog)) << c.fault;
        // "try" followed by part 0's path in the log shows that the part was tried once more.
        EXPECT_TRUE(log.contains("try " + part(0))) << c.fault;
        EXPECT_FALSE(fs::exists(target)) << c.fault;
        const bool written = fs::exists(part(0)) && fs::file_size(part(0)) > 0;
        EXPECT_EQ(written, !c.refused) << c.fault;
    }
}

// A directory at part 1's path cannot be opened as a file, so part 1 fails with EISDIR. Part 0
// still finishes its 4 MiB half, but nothing is joined.
TEST_P(SegmentedDownloadTest, PartFileThatCannotBeOpenedFailsItsPart) {
    servePackage(8 * kMiB);
    fs::create_directories(part(1));
    const Attempt attempt = download();
    EXPECT_FALSE(attempt.ok);
    EXPECT_EQ(attempt.error, utility::transfer::kLocalWriteError);
    EXPECT_EQ(attempt.detail, EISDIR);
    EXPECT_EQ(fs::file_size(part(0)), 4 * kMiB);
    EXPECT_FALSE(fs::exists(target));
}

TEST_P(SegmentedDownloadTest, SizeRequestFailuresKeepTheCallersCodes) {
    // Curl gets a package just under 1 MiB; HTTP gets a 2 MiB answer without a length. In both
    // cases the size step fails, the codes stay -777 and -778, and no range is asked.
    servePackage(isCurl() ? kMiB - 1 : 2 * kMiB);
    if (!isCurl()) {
        ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "noLength": true})"));
    }
    standin::LogCapture log;
    const Attempt attempt = download();
    EXPECT_FALSE(attempt.ok);
    EXPECT_EQ(attempt.error, -777);
    EXPECT_EQ(attempt.detail, -778);
    EXPECT_TRUE(log.contains("get file size error -777 -778"));
    EXPECT_TRUE(rangesAsked().empty());
}

// A 404 to the size request keeps -777 and -778 for curl, while the HTTP downloader reports -2
// with the status 404.
TEST_P(SegmentedDownloadTest, ErrorPageIsNoSize) {
    servePackage(2 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "status": 404})"));
    const Attempt attempt = download();
    EXPECT_FALSE(attempt.ok);
    EXPECT_EQ(attempt.error, code(-777, -2));
    EXPECT_EQ(attempt.detail, code(-778, 404));
    EXPECT_TRUE(rangesAsked().empty());
}

// Each 8 MiB range breaks after 5 MiB and is resumed. Part 0 restarts at 5242880, and part 1 at
// 8388608 + 5242880 = 13631488. A logged " if \"" marks a resumed request that carries the stored
// tag.
TEST_P(SegmentedDownloadTest, DroppedConnectionsResumeFromThePartFiles) {
    servePackage(16 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "dropAfter": 5242880, "rangedOnly": true})"));
    const Attempt attempt = download();
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_TRUE(targetBytes() == content);
    const auto ranges = rangesAsked();
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[2].substr(0, ranges[2].find(' ')), "bytes=5242880-8388607");
    EXPECT_NE(ranges[2].find(" if \""), std::string::npos) << ranges[2];
    EXPECT_EQ(ranges[3].substr(0, ranges[3].find(' ')), "bytes=13631488-16777215");
}

// Part files under 4 MiB are fetched again from their start, larger ones resumed, complete ones kept.
TEST_P(SegmentedDownloadTest, PartFileSizeRules) {
    // A first run that fails with 503 on every range sets up the run, and its part files are then
    // overwritten. In case 1 the complete 8 MiB part 0 is kept and part 1, at 5 MiB, is resumed
    // from 13631488. In case 2 part 0, at 3 MiB, is under 4 MiB and is fetched again from 0. In
    // the loop, a resume without a tag gets a marker so it cannot match.
    servePackage(16 * kMiB);
    struct Case {
        std::uint64_t part0, part1;
        std::vector<std::string> ranges;
    };
    const Case cases[] = {
        {8 * kMiB, 5 * kMiB, {"bytes=13631488-16777215"}},
        {3 * kMiB, 5 * kMiB, {"bytes=0-8388607", "bytes=13631488-16777215"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "status": 503, "rangedOnly": true})"));
        ASSERT_FALSE(download().ok);
        ASSERT_TRUE(service->clearFaults());
        temp.write("install/player.exe.part0", content.substr(0, c.part0));
        temp.write("install/player.exe.part1", content.substr(8 * kMiB, c.part1));
        const auto before = rangesAsked().size();
        const Attempt attempt = download();
        ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
        EXPECT_TRUE(targetBytes() == content);
        auto ranges = rangesAsked();
        ranges.erase(ranges.begin(), ranges.begin() + static_cast<long>(before));
        for (auto& range : ranges) {
            if (range.find(" if \"") != std::string::npos)
                range.erase(range.find(' '));
            else if (range != "bytes=0-8388607")
                range += " (resumed without If-Range)";
        }
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges, c.ranges) << c.part0;
    }
}

// The server answers 200 to range requests, so the downloader reads the whole file over one
// connection and sets the shared thread count to 1.
TEST_P(SegmentedDownloadTest, ServerIgnoringRangeIsReadAsOneRange) {
    servePackage(8 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "ignoreRange": true})"));
    standin::LogCapture log;
    const Attempt attempt = download();
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_TRUE(targetBytes() == content);
    EXPECT_EQ(threadCount.load(), 1);
    EXPECT_TRUE(log.contains("range ignored, one connection"));
}

// The first run leaves part files of at least 5 MiB. Once the file has changed, the second run
// must notice the new version and fetch the parts again, so the target holds only new bytes.
TEST_P(SegmentedDownloadTest, ChangedFileRestartsItsParts) {
    servePackage(24 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "dropAfter": 5242880, "rangedOnly": true})"));
    ASSERT_FALSE(download().ok);
    ASSERT_GE(fs::file_size(part(0)), 5 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "changeFile": 1})"));
    const Attempt attempt = download();
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_TRUE(targetBytes() == newVersion());
}

// The file is replaced by a new version of the same size right after the size request: the ranges that
// follow come from that version, and are never joined with the first one's.
TEST_P(SegmentedDownloadTest, NewVersionOnLaterRangesIsNeverJoined) {
    // The file changes after the size request, so later ranges carry a new tag. That run fails
    // with the range codes and a 206 detail instead of joining bytes of two versions. The next run
    // gets the new version whole.
    servePackage(8 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "changeAfter": 1})"));
    standin::LogCapture log;
    const Attempt mixed = download();
    EXPECT_FALSE(mixed.ok);
    EXPECT_EQ(mixed.error, code(-103, -9));
    EXPECT_EQ(mixed.detail, 206);
    EXPECT_TRUE(log.contains("file changed on server "));
    EXPECT_FALSE(fs::exists(target));

    const Attempt attempt = download();
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_TRUE(targetBytes() == newVersion());
}

// Part files of an earlier run are resumed in the split they were cut in, whatever this run would
// choose.
TEST_P(SegmentedDownloadTest, PartsOfAnEarlierRunAreResumedInTheirSplit) {
    // The earlier run's parts are 5 MiB each in a two-way split. The next run is offered 4 threads
    // but keeps the split: its counter is set back to 2, and only 5242880-8388607 and
    // 13631488-16777215 are asked. The ranges are compared as sorted strings.
    servePackage(16 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "status": 503, "rangedOnly": true})"));
    ASSERT_FALSE(download().ok);
    ASSERT_TRUE(service->clearFaults());
    temp.write("install/player.exe.part0", content.substr(0, 5 * kMiB));
    temp.write("install/player.exe.part1", content.substr(8 * kMiB, 5 * kMiB));

    std::atomic<int> nextRunThreads{4};
    const download::SegmentedRun nextRun{exitFlag, nextRunThreads};
    const auto before = rangesAsked().size();
    Attempt attempt;
    if (isCurl())
        attempt.ok = MRMulCurlDownloader(nextRun).downloadFile(packageUrl(), target, true, attempt.error,
                                                               attempt.detail);
    else
        attempt.ok = MRMulHttpDownloader(nextRun).downloadFile(packageUrl(), target, true, attempt.error,
                                                               attempt.detail);
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_TRUE(targetBytes() == content);
    EXPECT_EQ(nextRunThreads.load(), 2);
    auto ranges = rangesAsked();
    ranges.erase(ranges.begin(), ranges.begin() + static_cast<long>(before));
    for (auto& range : ranges)
        range.erase(range.find(' '));
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=13631488-16777215", "bytes=5242880-8388607"}));
}

// A server that trickles a few bytes a second is given up by the stall rule, on every request.
TEST_P(SegmentedDownloadTest, TrickleEndsByTheStallRule) {
    // The stall rule requires at least 1024 bytes in each second, and a 100-byte-per-second
    // trickle falls below that. Curl ends with CURLE_ABORTED_BY_CALLBACK and HTTP with
    // G_IO_ERROR_TIMED_OUT, after the part has been tried again.
    servePackage(8 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "trickle": 100, "rangedOnly": true})"));
    stall = {1024, std::chrono::seconds(1)};
    standin::LogCapture log;
    const Attempt attempt = download();
    EXPECT_FALSE(attempt.ok);
    EXPECT_EQ(attempt.error, code(-102, -11));
    EXPECT_EQ(attempt.detail, code(CURLE_ABORTED_BY_CALLBACK, G_IO_ERROR_TIMED_OUT));
    EXPECT_TRUE(log.contains("less than 1024 bytes in 1000 ms"));
    EXPECT_TRUE(log.contains("try " + part(0)));
}

TEST_P(SegmentedDownloadTest, QuittingEndsTransfersAndKeepsThePartFiles) {
    servePackage(16 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "rateLimit": 1048576, "rangedOnly": true})"));
    // The user quits once both parts are under way.
    std::thread quitter([this] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((!fs::exists(part(0)) || !fs::exists(part(1))) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        exitFlag = true;
    });
    const Attempt attempt = download();
    quitter.join();
    EXPECT_FALSE(attempt.ok);
    EXPECT_FALSE(fs::exists(target));
    // Both parts were cut short, not run to their end.
    ASSERT_TRUE(fs::exists(part(0)));
    ASSERT_TRUE(fs::exists(part(1)));
    EXPECT_LT(fs::file_size(part(0)), 8 * kMiB);
    EXPECT_LT(fs::file_size(part(1)), 8 * kMiB);
}

TEST_P(SegmentedDownloadTest, FullDiskLeavesResumableParts) {
    servePackage(16 * kMiB);
    // The child's writes stop at 6 MiB, as EFBIG shows, so part 0 holds exactly 6 MiB. Only the
    // first two ranges are ever asked, and a normal run afterwards completes from the parts.
    const Attempt full = downloadInChild(6 * kMiB);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error, utility::transfer::kLocalWriteError);
    EXPECT_EQ(full.detail, EFBIG);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(fs::file_size(part(0)), 6 * kMiB);
    // A disk that cannot take the parts is not asked again: no part is retried.
    EXPECT_EQ(rangesAsked().size(), 2u);
    const Attempt attempt = download();
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_TRUE(targetBytes() == content);
}

TEST_P(SegmentedDownloadTest, JoinFailingOnTheSecondPartKeepsTheFirstPartsBytes) {
    servePackage(16 * kMiB);
    // With the 12 MiB cap both 8 MiB parts fit, but joining does not. The target ends with exactly
    // part 0's bytes, part 0 is deleted, and part 1 is kept whole.
    const Attempt attempt = downloadInChild(12 * kMiB);
    EXPECT_FALSE(attempt.ok);
    EXPECT_EQ(attempt.error, utility::transfer::kLocalWriteError);
    EXPECT_EQ(attempt.detail, EFBIG);
    EXPECT_TRUE(targetBytes() == content.substr(0, 8 * kMiB));
    EXPECT_FALSE(fs::exists(part(0)));
    EXPECT_EQ(fs::file_size(part(1)), 8 * kMiB);
}

TEST_P(SegmentedDownloadTest, HeartbeatReportsOnTheWindowThread) {
    servePackage(16 * kMiB);
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "rateLimit": 4194304, "rangedOnly": true})"));
    TaskDispatcher::create();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::vector<std::uint64_t> seen;
    bool onWindowThread = true;
    // Percent is the downloaded share truncated to an integer; for example, 4 MiB of 16 MiB gives
    // 25. The values seen must never go down, and every call must run on the window thread.
    auto progress = [&](int percent, std::uint64_t size, std::uint64_t downloaded) {
        onWindowThread = onWindowThread && TaskDispatcher::instance()->isWindowThread();
        EXPECT_EQ(size, content.size());
        EXPECT_EQ(percent,
                  static_cast<int>(static_cast<double>(downloaded) / static_cast<double>(size) * 100));
        seen.push_back(downloaded);
    };
    Attempt attempt;
    std::thread worker([&] {
        if (isCurl()) {
            MRMulCurlDownloader downloader(run());
            downloader.setProgressCallback(progress);
            attempt.ok = downloader.downloadFile(packageUrl(), target, true, attempt.error, attempt.detail);
        } else {
            MRMulHttpDownloader downloader(run());
            downloader.setProgressCallback(progress);
            attempt.ok = downloader.downloadFile(packageUrl(), target, true, attempt.error, attempt.detail);
        }
        // The worker posts the loop's quit to the UI side, so g_main_loop_run returns only after
        // the download and any progress already posted there.
        postToUi([loop] { g_main_loop_quit(loop); });
    });
    g_main_loop_run(loop);
    worker.join();
    g_main_loop_unref(loop);
    ASSERT_TRUE(attempt.ok);
    EXPECT_TRUE(onWindowThread);
    ASSERT_GE(seen.size(), 1u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// A file past 4 GiB: the parts lie ready on disk but for the last 5 MiB, which come from beyond 4 GiB.
TEST_P(SegmentedDownloadTest, FilesPastFourGibibytes) {
    // size is 4294967296 + 4194304 + 2 = 4299161602, so the last range is
    // bytes=4293918722-4299161601 and its end lies past 2^32.
    const std::uint64_t size = (4ull << 30) + 4 * kMiB + 2;
    const std::string tail = "the end of a very large package";
    {
        // Seeking past the end and writing the tail makes the package full size without writing
        // the bytes before the tail.
        std::ofstream out(service->filesFolder() / "pkg.bin", std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size - tail.size()));
        out << tail;
    }
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg.bin", "status": 503, "rangedOnly": true})"));
    ASSERT_FALSE(download().ok);
    ASSERT_TRUE(service->clearFaults());
    const std::uint64_t half = size / 2;
    // Opening in append mode creates each empty part file, and truncate then extends it to its
    // length. Part 1 starts at half = 2149580801 and stops 5 MiB short of the end.
    std::ofstream(part(0), std::ios::app);
    std::ofstream(part(1), std::ios::app);
    ASSERT_EQ(::truncate(part(0).c_str(), static_cast<off_t>(half)), 0);
    ASSERT_EQ(::truncate(part(1).c_str(), static_cast<off_t>(size - half - 5 * kMiB)), 0);
    const Attempt attempt = download();
    ASSERT_TRUE(attempt.ok) << attempt.error << " " << attempt.detail;
    EXPECT_EQ(fs::file_size(target), size);
    std::ifstream in(target, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - tail.size()));
    std::string read(tail.size(), '\0');
    in.read(read.data(), static_cast<std::streamsize>(read.size()));
    EXPECT_EQ(read, tail);
    EXPECT_EQ(rangesAsked().back().substr(0, rangesAsked().back().find(' ')),
              "bytes=" + std::to_string(size - 5 * kMiB) + "-" + std::to_string(size - 1));
}

INSTANTIATE_TEST_SUITE_P(Both, SegmentedDownloadTest, ::testing::Values(Kind::kCurl, Kind::kHttp), printKind);

}  // namespace
}  // namespace segmented_test
