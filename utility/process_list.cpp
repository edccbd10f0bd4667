#include "utility/process_list.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <vector>

#include "base/log/log.h"
#include "utility/pidfd.h"
#include "utility/unique_fd.h"

namespace utility::process {
namespace {

struct ProcessEntry {
    pid_t pid;
    pid_t parent;
    std::string image;
};

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string imageNameOf(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::string target(4096, '\0');
    const ssize_t n = ::readlink((folder + "/exe").c_str(), target.data(), target.size());
    if (n > 0) {
        target.resize(static_cast<size_t>(n));
        // A program replaced on disk while it runs still carries its name.
        constexpr std::string_view kDeleted = " (deleted)";
        if (target.size() > kDeleted.size() && target.ends_with(kDeleted))
            target.resize(target.size() - kDeleted.size());
        return baseName(target);
    }
    std::ifstream cmdline(folder + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    return baseName(first);
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so read after the last ")".
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 4 >= line.size())
        return -1;
    return static_cast<pid_t>(std::atol(line.c_str() + close + 4));
}

// False with errno set when /proc cannot be read or lists nothing.
bool listProcesses(std::vector<ProcessEntry>& entries, bool withParents, bool& openFailed) {
    openFailed = false;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        openFailed = true;
        return false;
    }
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        std::string image = imageNameOf(static_cast<pid_t>(pid));
        if (image.empty())
            continue;
        entries.push_back(
            {static_cast<pid_t>(pid), withParents ? parentOf(static_cast<pid_t>(pid)) : 0, std::move(image)});
    }
    ::closedir(proc);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    if (entries.empty())
        errno = ESRCH;
    return !entries.empty();
}

// The process behind a listed pid, held by a pidfd opened before its name and parent are read again; kept
// only when the pidfd shows it still running after that read, so the name is the one of the process the
// pidfd names (a pid freed and given to another process meanwhile drops out).
// Only processes of this run's user are ended (start-up left root for the invoking user, so the player
// runs as we do).
bool ownedByThisRunsUser(pid_t pid) {
    struct stat info {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

bool confirmThroughPidfd(pid_t pid, UniqueFd& pidfd, ProcessEntry& entry) {
    pidfd.reset(openPidfd(pid));
    if (!pidfd || !ownedByThisRunsUser(pid))
        return false;
    entry = {pid, parentOf(pid), imageNameOf(pid)};
    return signalPidfd(pidfd.get(), 0);
}

}  // namespace

void getProcessRunningMac(std::map<std::string, pid_t>& processes) {
    std::vector<ProcessEntry> entries;
    bool openFailed = false;
    if (!listProcesses(entries, false, openFailed)) {
        if (openFailed)
            LOGP("create tool help snapshot failed! err = %d", errno);
        else
            LOGP("process32First failed! err = %d", errno);
        return;
    }
    // Another user's processes are not this run's to end, so they do not count as running.
    for (auto& entry : entries)
        if (ownedByThisRunsUser(entry.pid))
            processes.emplace(std::move(entry.image), entry.pid);
}

ProcessTree findProcessTree(const std::string& imageName) {
    ProcessTree tree;
    std::vector<ProcessEntry> entries;
    bool openFailed = false;
    if (imageName.empty() || !listProcesses(entries, true, openFailed))
        return tree;
    // Matches first, then their descendants generation by generation, so that a parent is confirmed
    // before its children (whose parent link is checked against the confirmed set).
    std::vector<pid_t> order;
    std::set<pid_t> seen;
    for (const auto& entry : entries)
        if (entry.image == imageName && seen.insert(entry.pid).second)
            order.push_back(entry.pid);
    for (size_t next = 0; next < order.size(); ++next)
        for (const auto& entry : entries)
            if (entry.parent == order[next] && seen.insert(entry.pid).second)
                order.push_back(entry.pid);
    std::set<pid_t> confirmed;
    for (const pid_t pid : order) {
        UniqueFd pidfd;
        ProcessEntry now;
        if (pid == ::getpid() || !confirmThroughPidfd(pid, pidfd, now))
            continue;
        if (now.image == imageName || confirmed.count(now.parent)) {
            confirmed.insert(pid);
            tree.push_back({pid, std::move(pidfd)});
        }
    }
    return tree;
}

int killProcessTree(const ProcessTree& tree) {
    int killed = 0;
    for (const auto& member : tree) {
        if (signalPidfd(member.pidfd.get(), SIGKILL))
            ++killed;
        else if (errno != ESRCH)
            LOGP("kill process %d failed! error = %d", static_cast<int>(member.pid), errno);
    }
    return killed;
}

int killProcessTree(const std::string& imageName) {
    ProcessTree tree = findProcessTree(imageName);
    const int killed = killProcessTree(tree);
    LOGP("killed %d processes of image %s", killed, imageName.c_str());
    return killed;
}

}  // namespace utility::process
