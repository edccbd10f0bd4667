#pragma once
// Whether the desktop reports a network connection (GNetworkMonitor).

namespace install {

bool networkAvailable();

}  // namespace install
