/*
 * Starts a program by fork and exec: from an open descriptor through execveat, or from a path
 * through execve without a PATH search. The child prepares itself in becomeProgram. A
 * close-on-exec pipe tells the parent how that went: end of file means exec succeeded, and an int
 * holds the child's errno when it failed. On success the parent wraps the pid and a pidfd in a
 * ProcessHandle.
 */
#include "utility/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "utility/pidfd.h"
#include "utility/unique_fd.h"

extern char** environ;

namespace utility::process {
namespace {

// The executable is placed on descriptor 3, the first after the standard three, and argv[0]
// becomes /dev/fd/3 when no path is given.
constexpr int kProgramFd = 3;
// Marks the descriptors close-on-exec instead of closing them (Linux 5.11).
constexpr unsigned kCloseRangeCloexec = 1u << 2;

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// In the child between fork and exec: async-signal-safe calls only. Returns only on failure, with errno.
void becomeProgram(const SpawnRequest& request, char** argv) {
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        ::signal(sig, SIG_DFL);
    // F_SETFD is needed even after dup2: when executableFd already is 3, dup2 changes nothing, and
    // its close-on-exec flag would stay and lose the program at exec.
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
    if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0)
        return;
    if (request.executableFd >= 0)
        ::syscall(SYS_execveat, kProgramFd, "", argv, environ, AT_EMPTY_PATH);
    else
        ::execve(request.path.c_str(), argv, environ);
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
    std::vector<char*> argv = pointers(args);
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
            becomeProgram(request, argv.data());
            const int err = errno;
            const ssize_t ignored = ::write(errorFd, &err, sizeof err);
            (void)ignored;
        }
        ::_exit(127);
    }
    // The parent's own write end must close, or the read below would never see end of file after a
    // successful exec.
    writeEnd.reset();
    int childError = 0;
    const ssize_t got = readFull(readEnd.get(), &childError, sizeof childError);
    // A full int means exec failed; the child has called _exit(127) and is reaped here. Zero bytes
    // at end of file mean the program is running.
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

}  // namespace utility::process
