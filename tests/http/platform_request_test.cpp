// The header block of the platform stack's requests: the caller's lines and the user agent line ordered
// by name, then the lines that ask for a fresh copy, on the wire in that order.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/http/loopback_server.h"
#include "utility/http/http_downloader.h"
#include "utility/http/platform_exchange.h"

namespace {

using mirelo::test::LoopbackServer;

// The names of the head's lines among those the stack's clients set, in their order.
std::vector<std::string> setLineNames(const std::string& head) {
    const std::vector<std::string> set = {"Accept", "Cache-Control", "Content-Type", "If-Range",
                                          "Pragma", "Range",         "User-Agent"};
    std::vector<std::string> names;
    std::istringstream lines(head);
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find(':'));
        if (std::find(set.begin(), set.end(), name) != set.end())
            names.push_back(name);
    }
    return names;
}

struct RequestCase {
    const char* name;
    std::function<void(const std::string& url)> send;
    std::vector<std::string> names;
};

void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

class PlatformRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(PlatformRequestTest, SendsTheHeaderBlockInNameOrder) {
    LoopbackServer server;
    server.route("/doc",
                 [](LoopbackServer::Connection& c, auto&) { c.send(LoopbackServer::response(200, "x")); });
    GetParam().send(server.url("/doc"));
    const std::vector<std::string> heads = server.requestHeads();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(setLineNames(heads[0]), GetParam().names) << heads[0];
}

const RequestCase kCases[] = {
    {"Document",
     [](const std::string& url) {
         std::string out;
         utility::CHttpDownloader(5).download2mem(out, url);
     },
     {"Content-Type", "User-Agent", "Accept", "Pragma", "Cache-Control"}},
    {"Range",
     [](const std::string& url) {
         utility::PlatformExchange exchange(5, 0, "test");
         utility::PlatformSendFailure failure;
         exchange.send(url, {{"Range", "bytes=0-0"}, {"If-Range", "\"v1\""}, {"Content-Type", "text/plain"}},
                       nullptr, failure);
     },
     {"Content-Type", "If-Range", "Range", "User-Agent", "Accept", "Pragma", "Cache-Control"}},
};

INSTANTIATE_TEST_SUITE_P(Clients, PlatformRequestTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
