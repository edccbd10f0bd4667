#pragma once
// Whether the desktop reports a network connection.

#include <functional>

namespace utility {

// GNetworkMonitor's view: false when no route leads off the machine.
bool networkAvailable();

// Registers GIO's socket types on the calling thread. Called before workers start: GLib deadlocks when
// one thread registers them while another initialises a class that needs them (the network check's
// monitor and the platform stack's first session, both started with the first frame).
void registerNetworkTypes();

// Puts `check` in the desktop's place for every later networkAvailable() (tests); an empty one puts the
// desktop back.
void setNetworkCheck(std::function<bool()> check);

}  // namespace utility
