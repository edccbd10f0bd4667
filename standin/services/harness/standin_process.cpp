#include "standin/services/harness/standin_process.h"

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "standin/services/harness/run_command.h"

extern char** environ;

namespace standin {
namespace {

// The first line the service prints ("port <n>"); empty when it ended first.
std::string readFirstLine(int fd) {
    // Stops at 64 characters, at a newline, or when read() fails or reaches end of file, which
    // happens once every write end of the pipe is closed.
    std::string line;
    char c = 0;
    while (line.size() < 64 && ::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

// Copies this process's environment. A non-empty `settingsFile` replaces any MIRELO_SETTINGS
// entries with one new entry, so "MIRELO_SETTINGS=/a" with "/b" leaves only "MIRELO_SETTINGS=/b".
std::vector<std::string> environmentWith(const std::string& settingsFile) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        // 16 is the length of "MIRELO_SETTINGS=", so only entries for exactly that name are
        // dropped.
        if (settingsFile.empty() || std::strncmp(*entry, "MIRELO_SETTINGS=", 16) != 0)
            variables.push_back(*entry);
    }
    if (!settingsFile.empty())
        variables.push_back("MIRELO_SETTINGS=" + settingsFile);
    return variables;
}

}  // namespace

StandinProcess::StandinProcess(std::filesystem::path dataFolder, const std::string& settingsFile)
    : dataFolder_(std::move(dataFolder)) {
    std::filesystem::create_directories(dataFolder_);
    int pipeFds[2];
    // Close-on-exec keeps both ends out of the child; the dup2 file action gives the child a
    // stdout copy without that flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

    // The program path comes from a build-time macro and is used as given; posix_spawn does not
    // search PATH.
    std::string program = MIRELO_STANDIN_SERVICES_PATH;
    std::string data = dataFolder_.string();
    // "--port 0" makes the service pick a free port. The entries point into `program` and `data`,
    // which must stay alive until the spawn.
    std::vector<char*> argv = {program.data(),
                               const_cast<char*>("--port"),
                               const_cast<char*>("0"),
                               const_cast<char*>("--data"),
                               data.data(),
                               nullptr};
    std::vector<std::string> variables = environmentWith(settingsFile);
    // These pointers point into `variables`, so it must not change size before posix_spawn.
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's write end was closed just above; without that, a child that ended before
    // printing would leave readFirstLine blocked for good.
    if (spawned != 0) {
        pid_ = -1;
        error_ = "spawn " + program + ": " + std::strerror(spawned);
        ::close(pipeFds[0]);
        return;
    }
    // Blocks until the child prints its first line or ends.
    std::string line = readFirstLine(pipeFds[0]);
    ::close(pipeFds[0]);
    // This is a prefix test: "port 41234" gives 41234. Text that is not a number gives 0 from
    // atoi, so running() stays false.
    if (line.rfind("port ", 0) == 0)
        port_ = std::atoi(line.c_str() + 5);
    if (port_ <= 0)
        error_ = "the service printed \"" + line + "\" instead of its port";
}

StandinProcess::~StandinProcess() {
    // endChild ignores pid -1, which a failed pipe or spawn leaves behind.
    endChild(pid_);
}

std::string StandinProcess::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Each call opens its own client. A connection failure and any status other than 200 both return
// false.
bool StandinProcess::setFault(const std::string& faultJson) {
    httplib::Client client("127.0.0.1", port_);
    auto result = client.Post("/_standin/faults", faultJson, "application/json");
    return result && result->status == 200;
}

bool StandinProcess::clearFaults() {
    httplib::Client client("127.0.0.1", port_);
    auto result = client.Delete("/_standin/faults");
    return result && result->status == 200;
}

// A missing file gives an empty list. Every call reads the whole file again.
std::vector<std::string> StandinProcess::readLines(const std::string& fileName) const {
    std::vector<std::string> lines;
    std::ifstream in(dataFolder_ / fileName, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t StandinProcess::arrivals(const std::string& path) const {
    // The closing quote makes the match exact, so "/a" does not count lines for "/a/b".
    const std::string member = "\"path\":\"" + path + "\"";
    std::size_t count = 0;
    for (const std::string& line : readLines("arrivals.jsonl"))
        count += line.find(member) != std::string::npos ? 1 : 0;
    return count;
}

// The condition is checked before the deadline, so an arrival that is already recorded returns
// true even with a zero timeout. Otherwise it polls every 10 ms.
bool StandinProcess::waitForArrival(const std::string& path, std::chrono::milliseconds timeout,
                                    std::size_t before) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (arrivals(path) <= before) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace standin
