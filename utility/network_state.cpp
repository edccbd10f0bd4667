/*
 * Answers whether the network is available, from a check installed by tests or else from GIO's
 * default monitor. The mutex guards only the stored replacement.
 */
#include "utility/network_state.h"

#include <gio/gio.h>

#include <mutex>

namespace utility {
namespace {

std::mutex checkLock;
std::function<bool()> replacement;

}  // namespace

bool networkAvailable() {
    std::function<bool()> check;
    {
        std::lock_guard<std::mutex> lock(checkLock);
        // The check is copied under the lock and run outside it, so a check that calls
        // setNetworkCheck cannot deadlock.
        check = replacement;
    }
    if (check)
        return check();
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return monitor && g_network_monitor_get_network_available(monitor);
}

void registerNetworkTypes() {
    // g_type_ensure forces each class to be registered now, on this thread.
    g_type_ensure(G_TYPE_SOCKET);
    g_type_ensure(G_TYPE_SOCKET_ADDRESS);
    g_type_ensure(G_TYPE_INET_SOCKET_ADDRESS);
}

void setNetworkCheck(std::function<bool()> check) {
    std::lock_guard<std::mutex> lock(checkLock);
    replacement = std::move(check);
}

}  // namespace utility
