// On a desktop with proxy settings, both stacks take the proxy those settings name, and neither reads
// the proxy variables on its own.

#include <gio/gio.h>

#include <cstdlib>

#include "tests/proxy/proxy_route.h"

namespace {

using mirelo::test::bothStacks;
using mirelo::test::ProxyRouteTest;

// The settings live in memory; the desktop is one whose proxy settings GIO reads. The variables name a
// proxy that takes no connection, so a stack that follows them fails.
struct DesktopWithProxySettings {
    DesktopWithProxySettings() {
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        ::setenv("http_proxy", "http://127.0.0.1:1", 1);
        ::unsetenv("no_proxy");
    }
};
const DesktopWithProxySettings environment;

void setDesktopProxy(const char* mode, int port) {
    GSettings* proxy = g_settings_new("org.gnome.system.proxy");
    GSettings* http = g_settings_new("org.gnome.system.proxy.http");
    const gchar* noHosts[] = {nullptr};
    g_settings_set_strv(proxy, "ignore-hosts", noHosts);
    g_settings_set_string(http, "host", "127.0.0.1");
    g_settings_set_int(http, "port", port);
    g_settings_set_string(proxy, "mode", mode);
    g_settings_sync();
    g_object_unref(http);
    g_object_unref(proxy);
}

TEST_F(ProxyRouteTest, BothStacksFollowTheDesktopProxySettings) {
    ASSERT_STREQ(G_OBJECT_TYPE_NAME(g_proxy_resolver_get_default()), "GProxyResolverGnome");
    const struct {
        const char* mode;
        bool throughProxy;
    } cases[] = {{"manual", true}, {"none", false}};
    for (const auto& settings : cases) {
        setDesktopProxy(settings.mode, proxy->port());
        for (const auto& stack : bothStacks())
            EXPECT_EQ(fetchedThroughProxy(stack), settings.throughProxy)
                << stack.name << " in mode " << settings.mode;
    }
}

}  // namespace
