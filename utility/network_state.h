#pragma once
// Whether the desktop reports a network connection.

namespace utility {

// GNetworkMonitor's view: false when no route leads off the machine.
bool networkAvailable();

}  // namespace utility
