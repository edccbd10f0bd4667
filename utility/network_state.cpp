#include "utility/network_state.h"

#include <gio/gio.h>

namespace utility {

bool networkAvailable() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return monitor && g_network_monitor_get_network_available(monitor);
}

}  // namespace utility
