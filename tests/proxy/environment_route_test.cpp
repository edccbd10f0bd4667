// Where the desktop sets no proxy, both stacks follow http_proxy and no_proxy, through GIO's resolver.

#include <cstdlib>

#include "standin/services/harness/log_capture.h"
#include "tests/proxy/proxy_route.h"

namespace {

using mirelo::test::bothStacks;
using mirelo::test::ProxyRouteTest;

struct NoDesktopProxy {
    NoDesktopProxy() {
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }
};
const NoDesktopProxy environment;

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

}  // namespace
