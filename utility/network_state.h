#pragma once
// Whether the desktop reports a network connection.

#include <functional>

namespace utility {

// GNetworkMonitor's view: false when no route leads off the machine.
bool networkAvailable();

// Puts `check` in the desktop's place for every later networkAvailable() (tests); an empty one puts the
// desktop back.
void setNetworkCheck(std::function<bool()> check);

}  // namespace utility
