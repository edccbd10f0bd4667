#pragma once
// A Wayland desktop of a run's own: a headless weston whose socket lies in a private runtime folder, and a
// session bus of this process whose accessibility bus the program's windows speak on, so that the run is
// worked the way a screen reader works it.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace standin {

class WaylandSession {
  public:
    // Starts weston with its runtime folder, socket and log under `folder` (created), and the process's
    // session bus if it has none yet.
    explicit WaylandSession(const std::filesystem::path& folder);
    // Ends weston; the session bus stays for the process (the accessibility library binds to it once).
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // "NAME=value" for a program that is to show its windows here and speak to the accessibility bus.
    std::vector<std::string> environment() const;
    // The variables such a program must not have (an X display it could fall back to, another
    // accessibility bus).
    static std::vector<std::string> removedEnvironment();
    // The socket's full path (WAYLAND_DISPLAY takes an absolute path).
    const std::filesystem::path& socket() const { return socket_; }

  private:
    std::filesystem::path socket_;
    pid_t compositor_ = -1;
    std::string error_;
};

// The address of this process's own session bus (started on first use, ended when the process ends; its
// accessibility bus is started by it on demand); "" when none could be started. Also put into this
// process's DBUS_SESSION_BUS_ADDRESS.
const std::string& privateSessionBus();

}  // namespace standin
