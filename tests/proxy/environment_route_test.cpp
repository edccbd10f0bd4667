// Where the desktop sets no proxy, both stacks follow http_proxy and no_proxy, through GIO's resolver.

#include <cstdlib>
#include <functional>

#include "standin/services/harness/log_capture.h"
#include "tests/http/loopback_server.h"
#include "tests/http/test_certificate.h"
#include "tests/proxy/proxy_route.h"
#include "utility/curl/curl_handles.h"
#include "utility/http/http_downloader.h"

namespace {

using mirelo::test::bothStacks;
using mirelo::test::LoopbackServer;
using mirelo::test::ProxyRouteTest;

struct NoDesktopProxy {
    NoDesktopProxy() {
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }
};
const NoDesktopProxy environment;

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct VariableCase {
    const char* noProxy;
    bool throughProxy;
};

TEST_F(ProxyRouteTest, BothStacksFollowTheProxyVariables) {
    ::setenv("http_proxy", proxy->url().c_str(), 1);
    const VariableCase cases[] = {
        {"", true},
        {"127.0.0.1", false},
        {"localhost,127.0.0.1", false},
        {"localhost", true},
    };
    for (const VariableCase& variables : cases) {
        ::setenv("no_proxy", variables.noProxy, 1);
        for (const auto& stack : bothStacks())
            EXPECT_EQ(fetchedThroughProxy(stack), variables.throughProxy)
                << stack.name << " with no_proxy=" << variables.noProxy;
    }
}

// A redirect from a host the variables exempt to one they route through the proxy: the platform stack
// takes each hop's own route; libcurl keeps one route for a whole transfer, so it refuses the hop.
TEST_F(ProxyRouteTest, ARedirectToAnotherRouteTakesThatRouteOrFails) {
    ::setenv("http_proxy", proxy->url().c_str(), 1);
    ::setenv("no_proxy", "localhost", 1);
    ASSERT_TRUE(service->setFault(R"({"path": "/hop", "redirect": ")" + documentUrl() + R"("})"));
    const std::string start = "http://localhost:" + std::to_string(service->port()) + "/hop";
    EXPECT_TRUE(fetchedThroughProxy(bothStacks()[0], start));
    standin::LogCapture log;
    std::string out;
    EXPECT_FALSE(bothStacks()[1].fetch(start, out));
    EXPECT_TRUE(log.has("utility::curl::followRedirects", "redirect to another proxy route refused"));
    EXPECT_EQ(service->arrivals("/hop"), 2u);
    EXPECT_EQ(service->arrivals("/doc.json"), 1u);
}

std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A libcurl transfer set up as every transfer of the program is, trusting the test's certificate.
bool curlFetch(const std::string& url, const std::string& certificate, std::string& out) {
    utility::curl::CurlEasy curl = utility::curl::createCurlEasy();
    utility::curl::RedirectGuard guard;
    utility::curl::setCommonRules(curl.get(), url, 0, guard);
    utility::curl::libcurl().easy_setopt(curl.get(), CURLOPT_CAINFO, certificate.c_str());
    utility::curl::libcurl().easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &keepBody);
    utility::curl::libcurl().easy_setopt(curl.get(), CURLOPT_WRITEDATA, &out);
    utility::curl::libcurl().easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    return utility::curl::libcurl().easy_perform(curl.get()) == CURLE_OK;
}

// An https URL goes through the proxy as a tunnel (CONNECT), which the proxy's log shows, with the
// server's certificate checked at its end; no_proxy takes it direct.
TEST_F(ProxyRouteTest, BothStacksTunnelHttpsThroughTheProxy) {
    const mirelo::test::TestCertificate certificate;
    ASSERT_TRUE(certificate.made);
    const mirelo::test::TrustedForThePlatformStack trust(certificate.certificate);
    ASSERT_TRUE(trust.ok());
    LoopbackServer secure(certificate.certificate, certificate.key);
    secure.route("/doc", [](LoopbackServer::Connection& c, auto&) {
        c.send(LoopbackServer::response(200, R"({"route":"tunnelled"})"));
    });
    const std::string url = secure.url("/doc");
    const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(secure.port());
    const struct {
        const char* name;
        std::function<bool(std::string&)> fetch;
    } stacks[] = {
        {"platform", [&](std::string& out) { return utility::CHttpDownloader(5).download2mem(out, url); }},
        {"libcurl", [&](std::string& out) { return curlFetch(url, certificate.certificate, out); }},
    };
    ::setenv("https_proxy", proxy->url().c_str(), 1);
    const VariableCase cases[] = {{"", true}, {"127.0.0.1", false}};
    for (const VariableCase& variables : cases) {
        ::setenv("no_proxy", variables.noProxy, 1);
        for (const auto& stack : stacks) {
            const auto tunnelsBefore = countOf(proxy->log(), tunnel);
            std::string out;
            EXPECT_TRUE(stack.fetch(out)) << stack.name << "\n" << proxy->log();
            EXPECT_EQ(out, R"({"route":"tunnelled"})") << stack.name;
            EXPECT_EQ(countOf(proxy->log(), tunnel) - tunnelsBefore, variables.throughProxy ? 1u : 0u)
                << stack.name << " with no_proxy=" << variables.noProxy << "\n"
                << proxy->log();
        }
    }
}

}  // namespace
