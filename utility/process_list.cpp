#include "utility/process_list.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <vector>

#include "base/log/log.h"
#include "utility/pidfd.h"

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

bool killWithPidfd(pid_t pid) {
    const int fd = openPidfd(pid);
    if (fd < 0)
        return false;
    const bool ok = signalPidfd(fd, SIGKILL);
    ::close(fd);
    return ok;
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
    for (auto& entry : entries)
        processes.emplace(std::move(entry.image), entry.pid);
}

int killProcessTree(const std::string& imageName) {
    std::vector<ProcessEntry> entries;
    bool openFailed = false;
    if (imageName.empty() || !listProcesses(entries, true, openFailed))
        return 0;
    std::set<pid_t> doomed;
    for (const auto& entry : entries)
        if (entry.image == imageName)
            doomed.insert(entry.pid);
    // Pull in descendants until no new child turns up.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& entry : entries)
            if (doomed.count(entry.parent) && doomed.insert(entry.pid).second)
                grew = true;
    }
    doomed.erase(::getpid());
    int killed = 0;
    for (const pid_t pid : doomed) {
        if (killWithPidfd(pid))
            ++killed;
        else
            LOGP("kill process %d failed! error = %d", static_cast<int>(pid), errno);
    }
    LOGP("killed %d processes of image %s", killed, imageName.c_str());
    return killed;
}

}  // namespace utility::process
