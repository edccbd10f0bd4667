#pragma once
// A virtual X server of this test process alone (so that synthetic input from xdotool reaches nobody
// else's windows), started once and put into DISPLAY before GTK opens it.

#include <sys/types.h>

#include <string>

namespace kit_test {

// An Xvfb of its own with one screen of the given geometry ("1920x1080x24"), ended with the object, or
// with the process when that ends without destructors. Made on the process's main thread.
class XServer {
  public:
    explicit XServer(const char* screen);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or "" when Xvfb could not be started.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// The process's own display (1280x1024), put into DISPLAY; "" when Xvfb could not be started.
const std::string& privateDisplay();

// Runs a command line synchronously with the private display; its exit status (-1 when it did not run).
int runWithDisplay(const std::string& commandLine, std::string* output = nullptr);

}  // namespace kit_test
