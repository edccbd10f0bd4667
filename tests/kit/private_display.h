#pragma once
// A virtual X server of this test process alone (so that synthetic input from xdotool reaches nobody
// else's windows), started once and put into DISPLAY before GTK opens it.

#include <string>

namespace kit_test {

// The display name (":N"), or "" when Xvfb could not be started.
const std::string& privateDisplay();

// Runs a command line synchronously with the private display; its exit status (-1 when it did not run).
int runWithDisplay(const std::string& commandLine, std::string* output = nullptr);

}  // namespace kit_test
