#include "utility/process_spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "utility/pidfd.h"
#include "utility/unique_fd.h"

extern char** environ;

namespace utility::process {
namespace {

constexpr int kProgramFd = 3;
// Marks the descriptors close-on-exec instead of closing them (Linux 5.11).
constexpr unsigned kCloseRangeCloexec = 1u << 2;

// Variables that name another user's files; a program started as the invoking user goes without them.
bool isReplacedVariable(const char* entry) {
    static const char* const kNames[] = {"HOME=",
                                         "USER=",
                                         "LOGNAME=",
                                         "XDG_RUNTIME_DIR=",
                                         "XDG_CONFIG_HOME=",
                                         "XDG_DATA_HOME=",
                                         "XDG_CACHE_HOME=",
                                         "XDG_STATE_HOME=",
                                         "MAIL=",
                                         "SUDO_COMMAND=",
                                         "SUDO_USER=",
                                         "SUDO_UID=",
                                         "SUDO_GID=",
                                         "PKEXEC_UID="};
    for (const char* name : kNames)
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    return false;
}

std::vector<std::string> environmentFor(const std::optional<UserIdentity>& user) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry)
        if (!user || !isReplacedVariable(*entry))
            out.emplace_back(*entry);
    if (user) {
        out.push_back("HOME=" + user->home);
        out.push_back("USER=" + user->name);
        out.push_back("LOGNAME=" + user->name);
        if (!user->runtimeDir.empty())
            out.push_back("XDG_RUNTIME_DIR=" + user->runtimeDir);
    }
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// In the child between fork and exec: async-signal-safe calls only. Returns only on failure, with errno.
void becomeProgram(const SpawnRequest& request, char** argv, char** envp, int groupsCount,
                   const gid_t* groups) {
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        ::signal(sig, SIG_DFL);
    if (request.executableFd >= 0 &&
        (::dup2(request.executableFd, kProgramFd) < 0 || ::fcntl(kProgramFd, F_SETFD, 0) != 0))
        return;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0)
        return;
    if (!request.show && (::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0))
        return;
    // Everything else goes at exec; the error pipe stays usable until then.
    const unsigned firstToClose = request.executableFd >= 0 ? kProgramFd + 1 : kProgramFd;
    if (::syscall(SYS_close_range, firstToClose, ~0u, kCloseRangeCloexec) != 0)
        return;
    if (request.user) {
        if (::setgroups(static_cast<size_t>(groupsCount), groups) != 0 || ::setgid(request.user->gid) != 0 ||
            ::setuid(request.user->uid) != 0)
            return;
        // Never keep a way back to root.
        if (::setuid(0) == 0) {
            errno = EPERM;
            return;
        }
    }
    if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0)
        return;
    if (request.executableFd >= 0)
        ::syscall(SYS_execveat, kProgramFd, "", argv, envp, AT_EMPTY_PATH);
    else
        ::execve(request.path.c_str(), argv, envp);
}

}  // namespace

ProcessHandle spawnProcess(const SpawnRequest& request) {
    if (request.executableFd < 0 && request.path.empty()) {
        errno = ENOENT;
        return {};
    }
    std::vector<std::string> args;
    args.push_back(!request.path.empty() ? request.path : "/dev/fd/" + std::to_string(kProgramFd));
    args.insert(args.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> env = environmentFor(request.user);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    std::vector<gid_t> groups(256);
    int groupsCount = static_cast<int>(groups.size());
    if (request.user) {
        if (::getgrouplist(request.user->name.c_str(), request.user->gid, groups.data(), &groupsCount) < 0)
            groupsCount = 0;
        if (groupsCount == 0) {
            groups[0] = request.user->gid;
            groupsCount = 1;
        }
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {};
    const UniqueFd readEnd(report[0]);
    UniqueFd writeEnd(report[1]);
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        // Out of the way of the descriptor numbers the program gets.
        const int errorFd = ::fcntl(report[1], F_DUPFD_CLOEXEC, 10);
        if (errorFd >= 0) {
            becomeProgram(request, argv.data(), envp.data(), groupsCount, groups.data());
            const int err = errno;
            const ssize_t ignored = ::write(errorFd, &err, sizeof err);
            (void)ignored;
        }
        ::_exit(127);
    }
    writeEnd.reset();
    int childError = 0;
    const ssize_t got = readFull(readEnd.get(), &childError, sizeof childError);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        ::waitpid(pid, nullptr, 0);
        errno = childError;
        return {};
    }
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        const int err = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        errno = err;
        return {};
    }
    return ProcessHandle(pid, UniqueFd(pidfd));
}

std::optional<UserIdentity> invokingUser() {
    if (::geteuid() != 0)
        return std::nullopt;
    const char* text = std::getenv("SUDO_UID");
    if (!text || !*text)
        text = std::getenv("PKEXEC_UID");
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(text, &end, 10);
    if (*end != '\0' || uid == 0 || uid > 0x7FFFFFFF)
        return std::nullopt;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    UserIdentity user{found->pw_uid, found->pw_gid, found->pw_name, found->pw_dir ? found->pw_dir : "/", {}};
    const std::string runtime = "/run/user/" + std::to_string(user.uid);
    struct stat st {};
    if (::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user.uid &&
        (st.st_mode & 0777) == 0700)
        user.runtimeDir = runtime;
    return user;
}

}  // namespace utility::process
