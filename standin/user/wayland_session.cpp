/*
 * Starts the private desktop a run needs: one session D-Bus daemon for the whole process, and for
 * each session a headless weston compositor whose socket sits in a private runtime folder.
 * privateSessionBus starts the daemon once and exports its address into this process's
 * environment. The WaylandSession constructor requires that bus, then starts weston and polls its
 * socket until the socket accepts a connection, weston exits or 20 seconds pass. environment()
 * hands the socket path and bus address to the program to be run, and the destructor ends weston.
 */
#include "standin/user/wayland_session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "standin/services/harness/run_command.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kStartBound{20};
constexpr std::chrono::milliseconds kPoll{50};
constexpr const char* kSocketName = "wayland-job";

// True once a client can connect to the socket at `path`.
bool accepts(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL. A longer path cannot be addressed and
    // counts as not accepting.
    if (path.string().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The connection is closed right away; it only shows that weston is listening.
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

// Holds the daemon's pid, -1 until it is started; endBus reads it at process exit.
pid_t g_bus = -1;

void endBus() {
    endChild(g_bus);
}

std::string startBus() {
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    // The write end's descriptor number goes to the daemon in --print-address. The parent then
    // closes its own copy, so that the read below ends if the daemon dies before writing.
    const pid_t pid = startChild(
        {"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(ends[1])}, {}, ends[1]);
    ::close(ends[1]);
    std::string address;
    char c;
    // Reads one byte at a time up to the first newline; end of file or an error also stops it.
    while (pid > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n')
        address += c;
    ::close(ends[0]);
    // The child is ended and "" returned. Because privateSessionBus caches its first result, the
    // process then has no bus for good.
    if (pid <= 0 || address.empty()) {
        endChild(pid);
        return {};
    }
    g_bus = pid;
    // Registered once, since startBus runs only from the one static initialisation.
    std::atexit(endBus);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // The accessibility bus is then the one this session bus starts, not one named from outside.
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    return address;
}

}  // namespace

const std::string& privateSessionBus() {
    static const std::string address = startBus();
    return address;
}

WaylandSession::WaylandSession(const fs::path& folder) {
    if (privateSessionBus().empty()) {
        error_ = "no session bus (dbus-daemon) could be started";
        return;
    }
    // Made absolute so that the socket path later put into WAYLAND_DISPLAY is absolute.
    const fs::path runtime = fs::absolute(folder) / "runtime";
    std::error_code error;
    fs::create_directories(runtime, error);
    fs::permissions(runtime, fs::perms::owner_all, error);
    if (error) {
        error_ = "cannot make " + runtime.string() + ": " + error.message();
        return;
    }
    socket_ = runtime / kSocketName;
    // This is the same limit accepts checks. On Linux sun_path is 108 bytes, so the path may have
    // at most 107.
    if (socket_.string().size() >= sizeof(sockaddr_un{}.sun_path)) {
        error_ = "the Wayland socket's path is too long for a socket (" +
                 std::to_string(socket_.string().size()) + " bytes, at most " +
                 std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + "): " + socket_.string() +
                 "; use a shorter folder";
        return;
    }
    // weston gets only the socket name. With XDG_RUNTIME_DIR set to runtime, it listens at
    // runtime/wayland-job, which is socket_. The log goes into folder, beside runtime.
    compositor_ = startChild(
        {"weston", "--backend=headless-backend.so", std::string("--socket=") + kSocketName, "--idle-time=0",
         "--no-config", "--log=" + (runtime.parent_path() / "weston.log").string()},
        {"XDG_RUNTIME_DIR=" + runtime.string()});
    const auto end = std::chrono::steady_clock::now() + kStartBound;
    while (compositor_ > 0 && !accepts(socket_)) {
        // If weston has exited, WNOHANG reaps it, and compositor_ becomes -1 so the destructor
        // does not end a reaped pid.
        if (::waitpid(compositor_, nullptr, WNOHANG) == compositor_) {
            compositor_ = -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(kPoll);
    }
    // The final accepts call tells a timeout apart from a socket that came up on the last round.
    if (compositor_ <= 0 || !accepts(socket_))
        error_ = "weston did not start (see " + (runtime.parent_path() / "weston.log").string() + ")";
}

WaylandSession::~WaylandSession() {
    endChild(compositor_);
}

std::vector<std::string> WaylandSession::environment() const {
    // WAYLAND_DISPLAY is the absolute socket path. GDK_BACKEND=wayland makes a GTK program use
    // Wayland.
    return {"WAYLAND_DISPLAY=" + socket_.string(), "GDK_BACKEND=wayland",
            "DBUS_SESSION_BUS_ADDRESS=" + privateSessionBus(), "NO_AT_BRIDGE=0"};
}

std::vector<std::string> WaylandSession::removedEnvironment() {
    return {"DISPLAY", "XAUTHORITY", "AT_SPI_BUS_ADDRESS"};
}

}  // namespace standin
