/*
 * Starts tinyproxy as a child process on a loopback port, found by binding port 0, after writing
 * its configuration into the folder, then polls until that port accepts connections. The
 * constructor never throws: any failure goes into error_, so running() tells whether the proxy
 * came up. pid_ stays -1 when no child is left to end, and the destructor hands it to endChild in
 * every case. log reads the file that the written configuration names.
 */
#include "tests/proxy/tinyproxy_process.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "standin/services/harness/run_command.h"
#include "standin/services/harness/temp_folder.h"

// Declared so that posix_spawnp passes the test's own environment, PATH included, to the proxy.
extern char** environ;

namespace mirelo::test {
namespace {

// Port 0 lets bind choose a free port.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A port nobody listens on right now.
int freePort() {
    // If any step fails, the port stays 0. On success the kernel's choice is read back through
    // getsockname. The socket is closed again, so the number is only known to have been free at
    // that moment.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// This is the readiness probe: a TCP connect that succeeds means tinyproxy is listening, and the
// connection is closed at once.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

}  // namespace

TinyProxyProcess::TinyProxyProcess(const std::filesystem::path& folder) : folder_(folder) {
    port_ = freePort();
    const std::filesystem::path config = folder_ / "tinyproxy.conf";
    std::ofstream(config) << "Port " << port_ << "\nListen 127.0.0.1\nAllow 127.0.0.1\nLogFile \""
                          << (folder_ / "tinyproxy.log").string() << "\"\nLogLevel Info\nTimeout 60\n";
    // "-d" keeps tinyproxy in the foreground, so pid_ is the proxy itself and waitpid can see it
    // end.
    std::vector<std::string> words = {"tinyproxy", "-d", "-c", config.string()};
    std::vector<char*> argv;
    // argv points into the buffers of words, so words must outlive the spawn call.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawnp returns an error number rather than setting errno, which is why strerror takes
    // spawned.
    const int spawned = ::posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        pid_ = -1;
        error_ = std::string("spawn tinyproxy: ") + std::strerror(spawned);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // Polls every 10 ms for up to 20 s. If the child has already exited, waitpid reaps it and pid_
    // becomes -1 so the destructor leaves it alone. On timeout pid_ stays set, so the destructor
    // still ends the running child.
    while (!accepts(port_)) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "tinyproxy ended: " + log();
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "tinyproxy does not listen: " + log();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TinyProxyProcess::~TinyProxyProcess() {
    standin::endChild(pid_);
}

std::string TinyProxyProcess::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string TinyProxyProcess::log() const {
    return standin::readFile(folder_ / "tinyproxy.log");
}

}  // namespace mirelo::test
