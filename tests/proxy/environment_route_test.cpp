// Where the desktop sets no proxy, both stacks follow http_proxy and no_proxy, through GIO's resolver.

#include <cstdlib>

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

}  // namespace
