// Before GLib starts: a private home, the desktop proxy settings (read on desktops whose settings GIO
// follows) from an empty in-memory store, and no proxy for loopback where the proxy variables rule, so the
// tests never read the user's configuration nor leave loopback.

#include <cstdlib>
#include <string>

namespace {

struct IsolatedEnvironment {
    IsolatedEnvironment() {
        char folder[] = "/tmp/mirelo-http-home-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        const std::string home = folder;
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
};

const IsolatedEnvironment environment;

}  // namespace
