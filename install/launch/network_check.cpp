/*
 * True only when GIO has a default monitor and it reports a network.
 */
#include "install/launch/network_check.h"

#include <gio/gio.h>

namespace install {

bool networkAvailable() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return monitor && g_network_monitor_get_network_available(monitor);
}

}  // namespace install
