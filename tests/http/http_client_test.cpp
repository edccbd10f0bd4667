#include "utility/http/http_client.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "standin/services/harness/log_capture.h"
#include "tests/http/loopback_server.h"

namespace {

using mirelo::test::LoopbackServer;
using utility::CHttpClient;
using Connection = LoopbackServer::Connection;

// One second, so cases whose server stays silent or stalls end quickly at the client's time-out.
constexpr unsigned kShortTimeoutSeconds = 1;

// Keeps the last error and header values and appends every data chunk; both receive callbacks
// return true, so nothing on the sink side stops a transfer.
struct RecordingSink : CHttpClient::IHttpClientSink {
    void onHttpError(int code, int detail) override { error = {code, detail}; }
    bool onHttpRecvHeader(int64_t length, int code) override {
        contentLength = length;
        status = code;
        return true;
    }
    bool onHttpRecvData(const char* data, size_t length) override {
        body.append(data, length);
        return true;
    }
    void onHttpFinish() override { finished = true; }

    std::optional<std::pair<int, int>> error;
    // -2 means the header callback never ran; the table uses -1 for a response that announces no
    // length, and every case that fails before the header expects -2 together with status 0.
    int64_t contentLength = -2;
    int status = 0;
    std::string body;
    bool finished = false;
};

// One row of the fault table; ok is the expected result of sendRequest and also whether
// onHttpFinish should have run.
struct FaultCase {
    const char* name;
    LoopbackServer::Handler handler;
    bool ok;
    std::optional<std::pair<int, int>> error;  // step and GError code
    int status;
    int64_t contentLength;
    std::string body;
};

// Lets gtest print the case name in failure messages instead of a byte dump of the whole struct.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Announces 100 bytes while the handlers that use it send only ten, so the body ends short of its
// length.
const std::string kHeaderWithLength100 =
    "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";

// Head shared by the chunked cases; each case appends its own chunk stream after it.
const std::string kChunkedHeader =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

// Where the header arrived but the body failed, the row keeps status, length and the partial body
// with no error, e.g. DroppedMidBody expects ok false, status 200, length 100 and body
// "0123456789"; rows that fail before the header expect an error pair, status 0, length -2 and an
// empty body.
const FaultCase kFaultCases[] = {
    {"Body",
     [](Connection& c, auto&) { c.send(LoopbackServer::response(200, "hello")); },
     true,
     {},
     200,
     5,
     "hello"},
    {"ErrorStatusBodyStillDelivered",
     [](Connection& c, auto&) { c.send(LoopbackServer::response(404, "missing")); },
     true,
     {},
     404,
     7,
     "missing"},
    {"NoContentLength",
     [](Connection& c, auto&) { c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc"); },
     true,
     {},
     200,
     -1,
     "abc"},
    {"Chunked",
     [](Connection& c, auto&) {
         // One complete chunk stream: a 3-byte chunk "abc", then the zero-size last chunk and an
         // empty trailer section.
         c.send(
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: "
             "close\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
     },
     true,
     {},
     200,
     -1,
     "abc"},
    {"ChunkedInPiecesWithAnExtension",
     [](Connection& c, auto&) {
         // The size line carries the extension ";name=x", which must be skipped while the size 3
         // is still read.
         c.send(kChunkedHeader + "3;name=x\r\nabc\r\n");
         // The pause splits the stream into two writes, so the client has to join the chunks
         // across separate reads.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         // A is hex for 10, matching the ten digits; the last chunk carries a trailer line, and
         // the body adds up to "abc0123456789".
         c.send("A\r\n0123456789\r\n0\r\nTrailer: t\r\n\r\n");
     },
     true,
     {},
     200,
     -1,
     "abc0123456789"},
    {"ChunkedWithoutTheLastChunk",
     [](Connection& c, auto&) { c.send(kChunkedHeader + "3\r\nabc\r\n"); },
     false,
     {},
     200,
     -1,
     "abc"},
    {"ChunkedCutInTheLastChunk",
     [](Connection& c, auto&) { c.send(kChunkedHeader + "3\r\nabc\r\n0\r\n"); },
     false,
     {},
     200,
     -1,
     "abc"},
    {"ChunkedCutInAChunk",
     [](Connection& c, auto&) { c.send(kChunkedHeader + "9\r\nabc"); },
     false,
     {},
     200,
     -1,
     "abc"},
    {"ChunkSizeNotHex",
     [](Connection& c, auto&) { c.send(kChunkedHeader + "3\r\nabc\r\nzz\r\nmore\r\n0\r\n\r\n"); },
     false,
     {},
     200,
     -1,
     "abc"},
    {"ChunkWithoutItsLineEnd",
     [](Connection& c, auto&) { c.send(kChunkedHeader + "3\r\nabcdef\r\n0\r\n\r\n"); },
     false,
     {},
     200,
     -1,
     "abc"},
    {"NegativeContentLength",
     [](Connection& c, auto&) {
         // A negative length fails at the request step with libsoup's encoding error before any
         // header callback.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\nabc");
     },
     false, std::pair{CHttpClient::kErrorRequest, int(SOUP_SESSION_ERROR_ENCODING)}, 0, -2, ""},
    {"UnparsableContentLength",
     [](Connection& c, auto&) {
         // "12x" is not a number, so it fails the same way as the negative length.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 12x\r\nConnection: close\r\n\r\nabc");
     },
     false, std::pair{CHttpClient::kErrorRequest, int(SOUP_SESSION_ERROR_ENCODING)}, 0, -2, ""},
    {"SlowDrip",
     [](Connection& c, auto&) {
         // Announces 20 bytes, then sends one every 20 ms, about 400 ms in all; the row expects
         // success, so a body that keeps arriving is not cut by the one-second time-out.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n");
         for (int i = 0; i < 20; ++i) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             c.send("x");
         }
     },
     true,
     {},
     200,
     20,
     std::string(20, 'x')},
    {"DroppedMidBody",
     [](Connection& c, auto&) { c.send(kHeaderWithLength100 + "0123456789"); },
     false,
     {},
     200,
     100,
     "0123456789"},
    {"StalledMidBody",
     [](Connection& c, auto&) {
         // Ten of the announced 100 bytes, then the socket stays open until the server stops, so
         // the read has to end through the client's time-out rather than a closed connection.
         c.send(kHeaderWithLength100 + "0123456789");
         c.hold();
     },
     false,
     {},
     200,
     100,
     "0123456789"},
    {"NeverAnswers", [](Connection& c, auto&) { c.hold(); }, false,
     std::pair{CHttpClient::kErrorRequest, int(G_IO_ERROR_TIMED_OUT)}, 0, -2, ""},
    {"BrokenStatusLine", [](Connection& c, auto&) { c.send("garbage\r\n\r\n"); }, false,
     std::pair{CHttpClient::kErrorStatusQuery, int(SOUP_SESSION_ERROR_PARSING)}, 0, -2, ""},
    {"RedirectLoop",
     [](Connection& c, auto&) { c.send(LoopbackServer::response(302, "", "Location: /case\r\n")); }, false,
     std::pair{CHttpClient::kErrorRequest, int(SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS)}, 0, -2, ""},
    {"RedirectToAFile",
     [](Connection& c, auto&) {
         // A redirect to a file: URL is refused with REDIRECT_BAD_URI at the request step.
         c.send(LoopbackServer::response(302, "", "Location: file:///etc/hostname\r\n"));
     },
     false, std::pair{CHttpClient::kErrorRequest, int(SOUP_SESSION_ERROR_REDIRECT_BAD_URI)}, 0, -2, ""},
    {"RedirectToHttp",
     [](Connection& c, auto&) { c.send(LoopbackServer::response(301, "", "Location: /ok?x=1\r\n")); },
     true,
     {},
     200,
     5,
     "hello"},
};

class HttpClientFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(HttpClientFaultTest, DeliversOrFailsAsTheServerBehaves) {
    const FaultCase& fault = GetParam();
    LoopbackServer server;
    // /case runs the row's handler; every row requests this path.
    server.route("/case", fault.handler);
    // Target of the RedirectToHttp row; its Location is "/ok?x=1", which the server matches
    // without the query.
    server.route("/ok", [](Connection& c, auto&) { c.send(LoopbackServer::response(200, "hello")); });
    CHttpClient client(kShortTimeoutSeconds);
    RecordingSink sink;

    ASSERT_TRUE(client.openUrl(server.url("/case"), &sink));
    EXPECT_EQ(client.sendRequest(), fault.ok);
    EXPECT_EQ(sink.error, fault.error);
    EXPECT_EQ(sink.status, fault.status);
    EXPECT_EQ(sink.contentLength, fault.contentLength);
    EXPECT_EQ(sink.body, fault.body);
    // onHttpFinish is expected exactly when sendRequest succeeds.
    EXPECT_EQ(sink.finished, fault.ok);
}

// The row name becomes the test suffix, e.g.
// Faults/HttpClientFaultTest.DeliversOrFailsAsTheServerBehaves/Chunked.
INSTANTIATE_TEST_SUITE_P(Faults, HttpClientFaultTest, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A TCP socket bound to a free loopback port, which `address` receives; -1 when it cannot be bound.
int loopbackSocket(sockaddr_in& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind lets the kernel pick a free one.
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Passed in and out of getsockname as the size of address.
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

// Checks the one request head as raw text: the query goes out as given, with "%20" not decoded, a
// form-encoded Content-Type and a fixed browser User-Agent are sent, and there is no
// Accept-Encoding header.
TEST(HttpClientTest, SendsTheHeaderBlockAndKeepsTheQuery) {
    LoopbackServer server;
    server.route("/case", [](Connection& c, auto&) { c.send(LoopbackServer::response(200, "")); });
    CHttpClient client(kShortTimeoutSeconds);
    RecordingSink sink;

    ASSERT_TRUE(client.openUrl(server.url("/case?a=1&b=%20"), &sink));
    ASSERT_TRUE(client.sendRequest());
    const std::vector<std::string> heads = server.requestHeads();
    ASSERT_EQ(heads.size(), 1u);
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(heads[0].rfind("GET /case?a=1&b=%20 HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(
        heads[0].find("\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
                      "Chrome/69.0.2228.0 Safari/537.36\r\n"),
        std::string::npos);
    EXPECT_EQ(heads[0].find("Accept-Encoding"), std::string::npos);
}

// Binds a free port and closes it again, so the connect to that port is refused and reported as
// the connect step with CONNECTION_REFUSED.
TEST(HttpClientTest, RefusedConnectionIsTheConnectStep) {
    sockaddr_in address{};
    const int fd = loopbackSocket(address);
    const int unusedPort = ntohs(address.sin_port);
    ::close(fd);
    CHttpClient client(kShortTimeoutSeconds);
    RecordingSink sink;

    ASSERT_TRUE(client.openUrl("http://127.0.0.1:" + std::to_string(unusedPort) + "/", &sink));
    EXPECT_FALSE(client.sendRequest());
    EXPECT_EQ(sink.error, (std::pair{int(CHttpClient::kErrorConnect), int(G_IO_ERROR_CONNECTION_REFUSED)}));
}

// A peer whose connection never completes (its accept queue is full, so its SYNs are dropped) is given
// up after the connect time-out, long before the client's socket time-out.
TEST(HttpClientTest, ConnectionNeverCompletingEndsAtTheConnectTimeOut) {
    sockaddr_in address{};
    const int listener = loopbackSocket(address);
    ASSERT_GE(listener, 0);
    // Backlog 0 leaves the accept queue nearly no room.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> neverAccepted;
    // Four non-blocking connects that are never accepted fill the queue, so the client's SYNs are
    // dropped and its connect never completes.
    for (int i = 0; i < 4; ++i) {
        neverAccepted.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(neverAccepted.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // An hour-long socket time-out, so only the connect time-out can end the wait.
    CHttpClient client(3600);
    RecordingSink sink;
    standin::LogCapture log;

    ASSERT_TRUE(client.openUrl("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", &sink));
    EXPECT_FALSE(client.sendRequest());
    EXPECT_EQ(sink.error, (std::pair{int(CHttpClient::kErrorConnect), int(G_IO_ERROR_TIMED_OUT)}));
    // The connect gives up after 8000 ms, a limit that does not come from the constructor's
    // argument.
    EXPECT_TRUE(log.contains("connect timed out after 8000 ms!"));
    for (int fd : neverAccepted)
        ::close(fd);
    ::close(listener);
}

// openUrl itself fails and reports kErrorUrlCrack with the GUri error code: bad scheme for ftp and
// file, bad host for an empty authority, and the generic failure for text that is not a URI.
TEST(HttpClientTest, UrlsThatAreNotHttpFailTheCrackStep) {
    const std::pair<const char*, int> cases[] = {
        {"ftp://127.0.0.1/file", G_URI_ERROR_BAD_SCHEME},
        {"file:///etc/passwd", G_URI_ERROR_BAD_SCHEME},
        {"http:///no-host", G_URI_ERROR_BAD_HOST},
        {"not a url", G_URI_ERROR_FAILED},
    };
    // A fresh client and sink per URL, so no error is left over from the previous case.
    for (const auto& [url, detail] : cases) {
        CHttpClient client(kShortTimeoutSeconds);
        RecordingSink sink;
        EXPECT_FALSE(client.openUrl(url, &sink)) << url;
        EXPECT_EQ(sink.error, (std::pair{int(CHttpClient::kErrorUrlCrack), detail})) << url;
    }
}

// The scheme is matched without regard to case: "HTTPS" makes isSecure true.
TEST(HttpClientTest, CapitalHttpsSchemeIsSecure) {
    LoopbackServer server;
    CHttpClient client(kShortTimeoutSeconds);
    RecordingSink sink;

    ASSERT_TRUE(client.openUrl("HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/", &sink));
    EXPECT_TRUE(client.isSecure());
    // The plain server cannot complete a TLS handshake.
    EXPECT_FALSE(client.sendRequest());
    // The TLS handshake's first byte is not an upper-case letter, so the server's readHead returns
    // empty and closes without a reply; only the step is pinned, not the GError code.
    ASSERT_TRUE(sink.error.has_value());
    EXPECT_EQ(sink.error->first, CHttpClient::kErrorRequest);
}

}  // namespace
