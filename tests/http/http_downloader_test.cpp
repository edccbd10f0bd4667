/*
 * Tests CHttpDownloader's two paths, download2mem into a string and download2file into a path,
 * against LoopbackServer routes. A parameterised table checks that the string holds the body only
 * on success and is emptied otherwise, with a body-size limit set per case. The fixture tests
 * check the file's bytes against the progress callbacks, what is left on disk after each kind of
 * failure, and the log line of each failing step. The last tests run a download on another thread
 * and end it with cancel or shutdown, then check whether the same downloader still runs the next
 * download.
 */
#include "utility/http/http_downloader.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/http/loopback_server.h"

namespace {

namespace fs = std::filesystem;
using mirelo::test::LoopbackServer;
using standin::LogCapture;
using standin::readFile;
using utility::CHttpDownloader;
using Connection = LoopbackServer::Connection;

// One second, so stalled servers fail the transfer quickly.
constexpr unsigned kShortTimeoutSeconds = 1;
// The package cap is passed as the size limit, so no file test here is cut by it.
constexpr std::uint64_t kAnySize = utility::transfer::kPackageCap;

// Deterministic bytes that start with a NUL, so the checks are binary-safe; the i / 251 term
// shifts the values every 251 bytes, so the sequence does not repeat every 256 bytes and an offset
// or dropped chunk shows as a mismatch.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Progress {
    int64_t received;
    int64_t total;
    size_t length;
};

// Records each call and returns false once received reaches refuseAfter; with -1 it never refuses.
// With refuseAfter 1, the first call already has received of at least 1 and refuses.
struct RecordingProgress : CHttpDownloader::IHttpDownloadSink {
    bool onDownloadProgress(const char* data, size_t length, int64_t received, int64_t total) override {
        calls.push_back({received, total, length});
        bytes.append(data, length);
        return refuseAfter < 0 || received < refuseAfter;
    }
    std::vector<Progress> calls;
    std::string bytes;
    int64_t refuseAfter = -1;
};

class HttpDownloaderTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X with a unique name and creates the folder.
        char folder[] = "/tmp/mirelo-http-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    // Removes the folder with whatever the test left in it.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    LoopbackServer server_;
};

// reply is the raw response, maxBody the limit given to the downloader, ok the expected result.
struct MemCase {
    const char* name;
    std::string reply;
    size_t maxBody;
    bool ok;
};

void PrintTo(const MemCase& c, std::ostream* out) {
    *out << c.name;
}

// Unlike the client table, a 404 with a body fails here; 1000 bytes pass a limit of 1000 while
// 1001 fail whether or not Content-Length announces them, and 2 MiB + 1 bytes exceed the default
// limit.
const MemCase kMemCases[] = {
    {"Body", LoopbackServer::response(200, "hello"), 1000, true},
    {"ErrorStatusWithBody", LoopbackServer::response(404, "missing"), 1000, false},
    {"NoContentStatus", LoopbackServer::response(204, ""), 1000, true},
    {"BodyAtTheLimit", LoopbackServer::response(200, std::string(1000, 'a')), 1000, true},
    {"AnnouncedBodyOverTheLimit", LoopbackServer::response(200, std::string(1001, 'a')), 1000, false},
    {"UnannouncedBodyOverTheLimit", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(1001, 'a'),
     1000, false},
    {"HugeBodyOverTheDefaultLimit", LoopbackServer::response(200, pattern(2 * 1024 * 1024 + 1)),
     CHttpDownloader::kDefaultMaxMemoryBody, false},
    {"RedirectToAFile", LoopbackServer::response(302, "", "Location: file:///etc/hostname\r\n"), 1000, false},
};

class HttpDownload2MemTest : public testing::TestWithParam<MemCase> {};

TEST_P(HttpDownload2MemTest, KeepsTheBodyOnlyOnSuccess) {
    const MemCase& fault = GetParam();
    LoopbackServer server;
    // The lambda holds the row by reference; the row is a static table entry and outlives the
    // server.
    server.route("/doc", [&](Connection& c, auto&) { c.send(fault.reply); });
    CHttpDownloader downloader(kShortTimeoutSeconds, fault.maxBody);
    // Starts non-empty to show that success overwrites it and failure clears it.
    std::string out = "stale";

    EXPECT_EQ(downloader.download2mem(out, server.url("/doc")), fault.ok);
    // The expected body is everything after the blank line that ends the head.
    const std::string body = fault.reply.substr(fault.reply.find("\r\n\r\n") + 4);
    EXPECT_EQ(out, fault.ok ? body : "");
}

INSTANTIATE_TEST_SUITE_P(Replies, HttpDownload2MemTest, testing::ValuesIn(kMemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpDownloaderTest, FileHoldsExactlyTheBytesAndProgressFollowsThem) {
    // 300 KiB + 17 bytes, so the body does not split into whole read chunks.
    const std::string body = pattern(300 * 1024 + 17);
    server_.route("/pkg", [body](Connection& c, auto&) { c.send(LoopbackServer::response(200, body)); });
    CHttpDownloader downloader(kShortTimeoutSeconds);
    RecordingProgress progress;

    ASSERT_TRUE(downloader.download2file(server_.url("/pkg"), dir_ / "pkg", kAnySize, &progress));
    EXPECT_EQ(readFile(dir_ / "pkg"), body);
    EXPECT_EQ(progress.bytes, body);
    int64_t previous = 0;
    // Each call's received is the previous value plus its length, no chunk exceeds
    // kReadChunkBytes, and total is always the announced body size; the last received must equal
    // that size.
    for (const Progress& call : progress.calls) {
        EXPECT_EQ(call.received, previous + static_cast<int64_t>(call.length));
        EXPECT_LE(call.length, utility::CHttpClient::kReadChunkBytes);
        EXPECT_EQ(call.total, static_cast<int64_t>(body.size()));
        previous = call.received;
    }
    EXPECT_EQ(previous, static_cast<int64_t>(body.size()));
}

// With no Content-Length the one progress call reports a fixed total of 10485760 (10 MiB) instead
// of the real 3 bytes.
TEST_F(HttpDownloaderTest, FileWithoutLengthReportsTheNominalTotal) {
    server_.route("/pkg",
                  [](Connection& c, auto&) { c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc"); });
    CHttpDownloader downloader(kShortTimeoutSeconds);
    RecordingProgress progress;

    ASSERT_TRUE(downloader.download2file(server_.url("/pkg"), dir_ / "pkg", kAnySize, &progress));
    ASSERT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(progress.calls[0].total, 10485760);
    EXPECT_EQ(readFile(dir_ / "pkg"), "abc");
}

// On a 404 neither a new path is created nor an existing file truncated, so the file is opened
// only after the status passes; the header sink logs the status.
TEST_F(HttpDownloaderTest, ErrorStatusNeitherCreatesNorTruncatesTheFile) {
    server_.route("/pkg", [](Connection& c, auto&) { c.send(LoopbackServer::response(404, "missing")); });
    CHttpDownloader downloader(kShortTimeoutSeconds);
    LogCapture log;
    writeFile(dir_ / "kept", "earlier bytes");

    EXPECT_FALSE(downloader.download2file(server_.url("/pkg"), dir_ / "new", kAnySize));
    EXPECT_FALSE(downloader.download2file(server_.url("/pkg"), dir_ / "kept", kAnySize));
    EXPECT_FALSE(fs::exists(dir_ / "new"));
    EXPECT_EQ(readFile(dir_ / "kept"), "earlier bytes");
    EXPECT_TRUE(log.has("utility::CHttpDownload2FileSink::onHttpRecvHeader", "onHttpErro status = 404"));
}

// Three downloads, each logging its step: the success logs "total 5" from sendRequest, the path in
// a missing folder logs the create error with errno 2 (ENOENT), and the ftp URL logs onHttpError
// with step 1 and the bad-scheme code.
TEST_F(HttpDownloaderTest, FailuresAreLoggedWithTheirStepAndDetail) {
    server_.route("/pkg", [](Connection& c, auto&) { c.send(LoopbackServer::response(200, "hello")); });
    CHttpDownloader downloader(kShortTimeoutSeconds);
    LogCapture log;
    const std::string unwritable = (dir_ / "missing-folder" / "pkg").string();

    ASSERT_TRUE(downloader.download2file(server_.url("/pkg"), dir_ / "pkg", kAnySize));
    EXPECT_FALSE(downloader.download2file(server_.url("/pkg"), unwritable, kAnySize));
    EXPECT_FALSE(downloader.download2file("ftp://127.0.0.1/pkg", dir_ / "pkg", kAnySize));
    EXPECT_TRUE(log.has("utility::CHttpClient::sendRequest", "total 5"));
    EXPECT_TRUE(log.has("utility::CHttpDownload2FileSink::onHttpRecvHeader",
                        "create file error; filename " + unwritable + " lasterror:2"));
    EXPECT_TRUE(log.has("utility::CHttpDownload2FileSink::onHttpError",
                        "onHttpErro 1, " + std::to_string(G_URI_ERROR_BAD_SCHEME)));
}

TEST_F(HttpDownloaderTest, RefusedProgressStopsTheDownloadAndKeepsThePart) {
    const std::string body = pattern(200 * 1024);
    server_.route("/pkg", [body](Connection& c, auto&) { c.send(LoopbackServer::response(200, body)); });
    CHttpDownloader downloader(kShortTimeoutSeconds);
    RecordingProgress progress;
    // Refuses at the very first progress call, so exactly one call is made.
    progress.refuseAfter = 1;

    EXPECT_FALSE(downloader.download2file(server_.url("/pkg"), dir_ / "pkg", kAnySize, &progress));
    ASSERT_EQ(progress.calls.size(), 1u);
    // The refused chunk is not written.
    EXPECT_EQ(readFile(dir_ / "pkg"), "");
}

// The 404 head announces 100000 bytes, sends seven and holds the socket; download2mem must give up
// on the status alone, and out stays empty.
TEST_F(HttpDownloaderTest, RefusedAnswerIsNotReadToItsEnd) {
    server_.route("/doc", [](Connection& c, auto&) {
        c.send("HTTP/1.1 404 Not Found\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nmissing");
        c.hold();
    });
    // Waiting for the rest of the body would outlast the test.
    CHttpDownloader downloader(3600);
    std::string out;

    EXPECT_FALSE(downloader.download2mem(out, server_.url("/doc")));
    EXPECT_EQ(out, "");
}

// Signals the first chunk so that the test cancels while the next read is blocked.
struct FirstChunkSignal : CHttpDownloader::IHttpDownloadSink {
    bool onDownloadProgress(const char*, size_t, int64_t, int64_t) override {
        if (!signalled)
            first.set_value();
        signalled = true;
        return true;
    }
    std::promise<void> first;
    bool signalled = false;
};

// /stall sends five of 100000 announced bytes and holds the socket, so the second read blocks
// until the cancel.
TEST_F(HttpDownloaderTest, CancelEndsABlockedReadAndTheNextDownloadRuns) {
    server_.route("/stall", [](Connection& c, auto&) {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nfirst");
        c.hold();
    });
    server_.route("/pkg", [](Connection& c, auto&) { c.send(LoopbackServer::response(200, "hello")); });
    // A read time-out far longer than the test may take: only the cancel can end the read.
    CHttpDownloader downloader(3600);
    FirstChunkSignal signal;
    LogCapture log;

    auto download = std::async(std::launch::async, [&] {
        return downloader.download2file(server_.url("/stall"), dir_ / "part", kAnySize, &signal);
    });
    // Waits for the first chunk, so the cancel arrives while the next read is blocked rather than
    // before the transfer starts.
    signal.first.get_future().wait();
    downloader.cancel();
    EXPECT_FALSE(download.get());
    EXPECT_TRUE(fs::is_empty(dir_));  // a cut transfer never stands as the file, nor leaves a piece
    // The blocked read ended with G_IO_ERROR_CANCELLED, not a time-out or closed socket.
    EXPECT_TRUE(log.has(
        "utility::CHttpClient::readBody",
        "read failed! error = " + std::to_string(G_IO_ERROR_CANCELLED) + " (Operation was cancelled)."));

    // The same downloader runs the next download normally, so the cancel affected only the running
    // transfer.
    ASSERT_TRUE(downloader.download2file(server_.url("/pkg"), dir_ / "pkg", kAnySize));
    EXPECT_EQ(readFile(dir_ / "pkg"), "hello");
}

TEST_F(HttpDownloaderTest, ShutdownEndsTheRunningTransferAndRefusesTheNext) {
    // /silent never answers, so the first download waits for a response that never comes.
    server_.route("/silent", [](Connection& c, auto&) { c.hold(); });
    server_.route("/pkg", [](Connection& c, auto&) { c.send(LoopbackServer::response(200, "hello")); });
    CHttpDownloader downloader(3600);
    std::string out;

    auto download =
        std::async(std::launch::async, [&] { return downloader.download2mem(out, server_.url("/silent")); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls for up to 30 s until the server has recorded the request head, so the shutdown lands
    // while the client waits for the response.
    while (server_.requestHeads().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server_.requestHeads().size(), 1u);
    downloader.shutdown();
    EXPECT_FALSE(download.get());
    // After shutdown the downloader refuses outright: no file is created and the server sees no
    // second request.
    EXPECT_FALSE(downloader.download2file(server_.url("/pkg"), dir_ / "pkg", kAnySize));
    EXPECT_FALSE(fs::exists(dir_ / "pkg"));
    EXPECT_EQ(server_.requestHeads().size(), 1u);
}

}  // namespace
