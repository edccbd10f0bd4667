/*
 * Drives MRCurlDownloader against a local service process started for each test, checking bodies,
 * sent headers, log lines and how failures leave the output. SetUp writes a settings file, starts
 * the service and places three files in its served folder. Each test then switches on scripted
 * behaviours with setFault (status codes, redirects, hangs, a missing length, a dropped
 * connection) and reads back what the service recorded. lastRequest reads that record, and
 * LogCapture lines are matched by tag and text.
 */
#include "utility/curl/curl_downloader.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"

namespace {

// The exact agent string every download and upload is expected to send.
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.2228.0 Safari/537.36";

using standin::readFile;
constexpr std::uint64_t kAnySize = utility::transfer::kPackageCap;

// A stand-in service per test, with a few files to serve.
class CurlDownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::writeSettingsFile(temp.path() / "settings.ini", "http://127.0.0.1:1", "0123456789abcdefghi",
                                   3);
        service = std::make_unique<standin::StandinProcess>(temp.path() / "data",
                                                            (temp.path() / "settings.ini").string());
        // An ASSERT in SetUp stops the test before any TEST_F body runs on a dead service; error()
        // says why it did not start.
        ASSERT_TRUE(service->running()) << service->error();
        // Written in binary so the byte count matches document.size(), which the success log line
        // carries.
        std::ofstream(service->filesFolder() / "doc.json", std::ios::binary) << document;
        // Constructing the stream alone creates a zero-byte file.
        std::ofstream(service->filesFolder() / "empty.json", std::ios::binary);
        // 3 MiB: more than the default in-memory limit of 1048576 bytes that the refusal line
        // names, and less than the 4 MiB client in the limit test.
        std::ofstream(service->filesFolder() / "big.bin", std::ios::binary) << big;
    }

    std::string url(const std::string& path) const { return service->baseUrl() + path; }

    // The headers of the last request the service recorded for `path`.
    rapidjson::Document lastRequest(const std::string& path) const {
        rapidjson::Document found;
        // Every recorded line is parsed and each match replaces the one before via Swap, so the
        // last request for the path wins; with no match found stays null and IsObject() is false.
        for (const auto& line : service->readLines("requests.jsonl")) {
            rapidjson::Document record;
            record.Parse(line.c_str());
            if (record["path"].GetString() == path)
                found.Swap(record);
        }
        return found;
    }

    standin::TempFolder temp;
    std::unique_ptr<standin::StandinProcess> service;
    std::string document = R"({"ver":"9.1","url":"http://example.invalid/p"})";
    std::string big = std::string(3 * 1024 * 1024, 'b');
    // A default-constructed client, whose in-memory limit is the 1048576 bytes named in the
    // refusal log line.
    MRCurlDownloader client;
};

// Caller headers go in as "Name: value" strings and must arrive split into name and value,
// alongside the fixed Content-Type and agent.
TEST_F(CurlDownloaderTest, DownloadMemoryReturnsTheBodyOfA2xxAnswerOnly) {
    standin::LogCapture log;
    std::string out;
    ASSERT_TRUE(client.downloadMemory(url("/doc.json"), {"X-Extra: 1", "X-Second: two"}, out));
    EXPECT_EQ(out, document);
    EXPECT_TRUE(log.has("MRCurlDownloader::downloadMemory", "MRCurlDownloader::downloadMemory start"));
    EXPECT_TRUE(log.has("MRCurlDownloader::downloadMemory",
                        "curl download sucess " + std::to_string(document.size())));

    auto request = lastRequest("/doc.json");
    ASSERT_TRUE(request.IsObject());
    const auto& headers = request["headers"];
    EXPECT_STREQ(headers["Content-Type"].GetString(), "application/x-www-form-urlencoded");
    EXPECT_STREQ(headers["User-Agent"].GetString(), kUserAgent);
    EXPECT_STREQ(headers["X-Extra"].GetString(), "1");
    EXPECT_STREQ(headers["X-Second"].GetString(), "two");

    // A zero-byte body is still a success, with an empty output.
    ASSERT_TRUE(client.downloadMemory(url("/empty.json"), {}, out));
    EXPECT_EQ(out, "");

    for (int status : {404, 500}) {
        // Built by concatenation, e.g. for 404: {"path": "/doc.json", "status": 404}.
        ASSERT_TRUE(service->setFault(R"({"path": "/doc.json", "status": )" + std::to_string(status) + "}"));
        EXPECT_FALSE(client.downloadMemory(url("/doc.json"), {}, out)) << status;
        // out is already empty from the empty.json call, so this shows only that no error body was
        // added.
        EXPECT_EQ(out, "") << status;
        EXPECT_TRUE(log.has("MRCurlDownloader::downloadMemory",
                            "request error code(" + std::to_string(status) + ")"));
    }
}

// Two refusal paths: big.bin announces 3 MiB, so curl's own size check ends it before the body;
// with noLength the client counts bytes as they arrive and refuses with its own line. Both leave
// out as it was.
TEST_F(CurlDownloaderTest, MemoryTransfersRefuseBodiesPastTheLimit) {
    standin::LogCapture log;
    std::string out = "unchanged";
    // An announced length past the limit is refused before the body; a body without one when it passes.
    EXPECT_FALSE(client.downloadMemory(url("/big.bin"), {}, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(log.contains("curl download error Maximum file size exceeded"));
    ASSERT_TRUE(service->setFault(R"({"path": "/big.bin", "noLength": true})"));
    EXPECT_FALSE(client.downloadMemory(url("/big.bin"), {}, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(log.contains("response larger than 1048576 bytes, refused"));

    // The constructor argument raises the in-memory limit to 4 MiB, so the same 3 MiB body is
    // taken whole.
    MRCurlDownloader roomy(4 * 1024 * 1024);
    ASSERT_TRUE(roomy.downloadMemory(url("/big.bin"), {}, out));
    EXPECT_EQ(out.size(), big.size());
}

// Nothing listens on port 1, so both calls fail at connect and must not touch out.
TEST_F(CurlDownloaderTest, FailedMemoryTransfersLeaveTheOutputUnchanged) {
    standin::LogCapture log;
    std::string out = "unchanged";
    EXPECT_FALSE(client.downloadMemory("http://127.0.0.1:1/nothing-listens", {}, out));
    EXPECT_FALSE(client.postRequest("{}", "http://127.0.0.1:1/nothing-listens", {}, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(
        log.has("MRCurlDownloader::downloadMemory", "curl download error Couldn't connect to server"));
    EXPECT_TRUE(log.has("MRCurlDownloader::postRequest", "curl download error Couldn't connect to server"));
}

TEST_F(CurlDownloaderTest, RedirectsFollowHttpOnly) {
    std::ofstream(temp.path() / "secret.txt") << "local secret";
    std::string out = "unchanged";
    ASSERT_TRUE(service->setFault(R"({"path": "/moved", "redirect": "/doc.json"})"));
    ASSERT_TRUE(client.downloadMemory(url("/moved"), {}, out));
    EXPECT_EQ(out, document);

    const std::string fileUrl = "file://" + (temp.path() / "secret.txt").string();
    // The redirect target is a local file URL; memory download, post and file download must all
    // refuse to follow it.
    ASSERT_TRUE(service->setFault(R"({"path": "/moved", "redirect": ")" + fileUrl + "\"}"));
    out = "unchanged";
    EXPECT_FALSE(client.downloadMemory(url("/moved"), {}, out));
    ASSERT_TRUE(service->setFault(R"({"path": "/collection/biz/upload", "redirect": ")" + fileUrl + "\"}"));
    EXPECT_FALSE(client.postRequest("{}", url("/collection/biz/upload"), {}, out));
    EXPECT_EQ(out, "unchanged");
    const auto target = temp.path() / "copy.txt";
    EXPECT_FALSE(client.downloadFile(target.string(), url("/moved"), {}, kAnySize));
    // The target must not receive the file's text.
    EXPECT_EQ(readFile(target), "");
    // A file URL given directly is refused too, not only one reached by redirect.
    EXPECT_FALSE(client.downloadMemory(fileUrl, {}, out));
}

// A redirect loop ends at the limit instead of at the time-out.
TEST_F(CurlDownloaderTest, MemoryRequestsStopAtThirtyRedirects) {
    standin::LogCapture log;
    // Both paths answer with a redirect to /loop, so each request can only end at the client's
    // redirect limit.
    ASSERT_TRUE(service->setFault(R"({"path": "/loop", "redirect": "/loop"})"));
    ASSERT_TRUE(service->setFault(R"({"path": "/collection/biz/upload", "redirect": "/loop"})"));
    std::string out = "unchanged";
    EXPECT_FALSE(client.downloadMemory(url("/loop"), {}, out));
    EXPECT_FALSE(client.postRequest("{}", url("/collection/biz/upload"), {}, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(log.has("MRCurlDownloader::downloadMemory",
                        "curl download error Number of redirects hit maximum amount"));
}

// Shutdown sets the flag while a transfer waits on a silent server: the transfer ends on the flag, long
// before its own time-out could end it.
TEST_F(CurlDownloaderTest, CancelFlagEndsATransferTheServiceNeverAnswers) {
    // Each call below would otherwise wait on this path until its own time-out.
    ASSERT_TRUE(service->setFault(R"({"path": "/doc.json", "hang": true})"));
    ASSERT_TRUE(service->setFault(R"({"path": "/collection/biz/upload", "hang": true})"));
    const auto target = temp.path() / "silent.bin";
    const std::pair<std::string, std::function<bool(const std::atomic<bool>*)>> transfers[] = {
        {"/doc.json",
         [&](const std::atomic<bool>* cancel) {
             std::string out;
             return client.downloadMemory(url("/doc.json"), {}, out, cancel);
         }},
        {"/collection/biz/upload",
         [&](const std::atomic<bool>* cancel) {
             std::string out;
             // The first field is a 60000 ms limit, long enough that only the flag can end this
             // post within the test.
             return client.postRequest("{}", url("/collection/biz/upload"), {}, out, {60000, cancel});
         }},
        {"/doc.json",
         [&](const std::atomic<bool>* cancel) {
             return client.downloadFile(target.string(), url("/doc.json"), {}, kAnySize, cancel);
         }},
    };
    for (const auto& [path, transfer] : transfers) {
        standin::LogCapture log;
        std::atomic<bool> cancel{false};
        // Two transfers share /doc.json, so the arrival count is read again before each one.
        const std::size_t before = service->arrivals(path);
        // std::launch::async runs the transfer on its own thread, leaving this one free to raise
        // the flag.
        auto running = std::async(std::launch::async, [&] { return transfer(&cancel); });
        // The transfer waits on the silent service when the flag goes up.
        ASSERT_TRUE(service->waitForArrival(path, std::chrono::seconds(20), before));
        cancel = true;
        // get() blocks until the transfer returns.
        EXPECT_FALSE(running.get());
        // libcurl's text for a transfer ended by a callback.
        EXPECT_TRUE(log.contains("aborted by an application callback"));
    }
}

TEST_F(CurlDownloaderTest, PostRequestSendsTheBodyAsJson) {
    // Non-ASCII UTF-8 and escaped quotes; bodyBytes equal to body.size() shows the bytes went out
    // unchanged.
    const std::string body = R"([{"k":"中文 😀 \"q\""}])";
    std::string out;
    // The service refuses the signature with a 403: a failure, its answer kept for the caller's log.
    EXPECT_FALSE(
        client.postRequest(body, url("/collection/biz/upload"), {"timestamp: 1", "signature: 2"}, out));
    // Kept in out although the call returns false.
    EXPECT_EQ(out, R"({"code":403,"msg":"bad signature"})");
    auto request = lastRequest("/collection/biz/upload");
    EXPECT_EQ(request["bodyBytes"].GetUint64(), body.size());
    EXPECT_STREQ(request["headers"]["Content-Type"].GetString(), "application/json;charset=UTF-8");
    EXPECT_STREQ(request["headers"]["timestamp"].GetString(), "1");
    auto rejected = service->readLines("collection_rejected.jsonl");
    ASSERT_EQ(rejected.size(), 1u);
    rapidjson::Document stored;
    stored.Parse(rejected[0].c_str());
    // The service stores the rejected body as received; it must equal the sent text.
    EXPECT_EQ(stored["body"].GetString(), body);
}

TEST_F(CurlDownloaderTest, PostLimitsEndARequestTheServiceNeverAnswers) {
    ASSERT_TRUE(service->setFault(R"({"path": "/collection/biz/upload", "hang": true})"));
    std::string out = "unchanged";
    // {300, nullptr}: a 300 ms limit and no flag, against a service that never answers.
    EXPECT_FALSE(client.postRequest("{}", url("/collection/biz/upload"), {}, out, {300, nullptr}));
    const std::atomic<bool> cancelled{true};
    // Here the flag is already up when the call starts.
    EXPECT_FALSE(client.postRequest("{}", url("/collection/biz/upload"), {}, out, {0, &cancelled}));
    EXPECT_EQ(out, "unchanged");
}

TEST_F(CurlDownloaderTest, DownloadMemoryGivesUpAfterItsTimeOut) {
    standin::LogCapture log;
    ASSERT_TRUE(service->setFault(R"({"path": "/doc.json", "hang": true})"));
    std::string out = "unchanged";
    // No limit is passed, so the client's own time-out ends this call.
    EXPECT_FALSE(client.downloadMemory(url("/doc.json"), {}, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(log.contains("curl download error Timeout was reached"));
}

TEST_F(CurlDownloaderTest, DownloadFileWritesTheBodyAndReportsProgressBelow100) {
    standin::LogCapture log;
    const auto target = temp.path() / "big.copy";
    std::vector<int> percents;
    double total = 0;
    ASSERT_TRUE(client.downloadFile(
        target.string(), url("/big.bin"),
        [&](int percent, double, double whole) {
            percents.push_back(percent);
            total = whole;
        },
        kAnySize));
    EXPECT_EQ(readFile(target), big);
    ASSERT_FALSE(percents.empty());
    // Percents stay at 99 or below while bytes are still arriving.
    for (int percent : percents)
        EXPECT_LE(percent, 99);
    // whole equals the announced length, 3145728 bytes.
    EXPECT_EQ(total, static_cast<double>(big.size()));
    EXPECT_TRUE(log.has("MRCurlDownloader::downloadFile", "MRCurlDownloader::downloadfile start"));
    EXPECT_TRUE(log.has("MRCurlDownloader::downloadFile", "curl download  file sucess"));

    // Unknown length: no progress at all. An empty callable is fine.
    ASSERT_TRUE(service->setFault(R"({"path": "/big.bin", "noLength": true})"));
    percents.clear();
    ASSERT_TRUE(client.downloadFile(
        target.string(), url("/big.bin"), [&](int percent, double, double) { percents.push_back(percent); },
        kAnySize));
    // Without an announced length no percent can be worked out, and none is reported.
    EXPECT_TRUE(percents.empty());
    EXPECT_EQ(readFile(target), big);
    // An empty callable is accepted and the download still succeeds.
    EXPECT_TRUE(client.downloadFile(target.string(), url("/big.bin"), {}, kAnySize));
}

// A cut transfer never stands as the file: the target keeps what it held, and no piece is left.
TEST_F(CurlDownloaderTest, FailedDownloadFileLeavesTheTargetAsItWas) {
    standin::LogCapture log;
    // The service closes the connection after 100000 of the 3145728 bytes.
    ASSERT_TRUE(service->setFault(R"({"path": "/big.bin", "dropAfter": 100000})"));
    const auto folder = temp.path() / "cut";
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(client.downloadFile((folder / "fresh.bin").string(), url("/big.bin"), {}, kAnySize));
    std::ofstream(folder / "kept.bin") << "kept";
    EXPECT_FALSE(client.downloadFile((folder / "kept.bin").string(), url("/big.bin"), {}, kAnySize));
    EXPECT_EQ(readFile(folder / "kept.bin"), "kept");
    // Exactly one entry, kept.bin: neither fresh.bin nor any partial piece remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_TRUE(log.contains("download error Transferred a partial file"));
    EXPECT_TRUE(log.contains("curl download file error Transferred a partial file"));

    const auto unwritable = temp.path() / "no-such-folder" / "x.bin";
    EXPECT_FALSE(client.downloadFile(unwritable.string(), url("/big.bin"), {}, kAnySize));
    EXPECT_TRUE(
        log.has("MRCurlDownloader::downloadFile", "openfile error path : " + unwritable.string() + ". 2"));
}

TEST_F(CurlDownloaderTest, UploadFileSucceedsOnlyOn200) {
    standin::LogCapture log;
    const auto source = temp.path() / "logs.zip";
    // Four header bytes, then 200000 bytes of z; binary mode keeps the zero byte.
    std::ofstream(source, std::ios::binary) << std::string("PK\x03\x04", 4) + std::string(200000, 'z');
    ASSERT_TRUE(client.uploadFile(source.string(), url("/upload/logs.zip"), "application/zip"));
    // The service stores the upload under uploads by file name, so the bytes are compared end to
    // end.
    EXPECT_EQ(readFile(service->dataFolder() / "uploads" / "logs.zip"), readFile(source));
    auto request = lastRequest("/upload/logs.zip");
    EXPECT_STREQ(request["headers"]["Content-Type"].GetString(), "application/zip");
    EXPECT_STREQ(request["headers"]["User-Agent"].GetString(), kUserAgent);
    EXPECT_TRUE(log.has("MRCurlDownloader::uploadFile", "request sucess"));

    // 201 and 204 are 2xx, yet uploads count only 200 as success.
    for (int status : {201, 204, 500}) {
        ASSERT_TRUE(
            service->setFault(R"({"path": "/upload/logs.zip", "status": )" + std::to_string(status) + "}"));
        EXPECT_FALSE(client.uploadFile(source.string(), url("/upload/logs.zip"), "application/zip"))
            << status;
        EXPECT_TRUE(
            log.has("MRCurlDownloader::uploadFile", "request error code(" + std::to_string(status) + ")"));
    }
    // A missing source fails before any request, with its own log line.
    EXPECT_FALSE(
        client.uploadFile((temp.path() / "missing.zip").string(), url("/upload/x.zip"), "application/zip"));
    EXPECT_TRUE(log.has("MRCurlDownloader::uploadFile",
                        "failed to open file: " + (temp.path() / "missing.zip").string()));
}

}  // namespace
