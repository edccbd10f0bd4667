/*
 * Starts programs through posix_spawnp and holds each as a ProcessHandle with its pid and a pidfd.
 * The child gets /dev/null for standard input (and for output when hidden), no other descriptors,
 * a session of its own and default signal handling. wait polls the pidfd and reaps with waitid,
 * caching the exit code. close hands a child that is still running to a detached thread that reaps
 * it. create, execute and shell start programs through createWithArguments and spawn.
 */
#include "utility/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "base/log/log.h"
#include "utility/command_line.h"
#include "utility/desktop_actions.h"
#include "utility/pidfd.h"

extern char** environ;

namespace utility::process {
namespace {

// True only for an existing regular file this process may execute, so shell opens directories and
// documents through openUrl instead.
bool isProgramFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Sets errno on failure.
ProcessHandle spawn(const std::string& file, const std::vector<std::string>& arguments, bool show) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!show) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The empty mask unblocks every signal in the child, and the full set resets every signal this
    // process ignores or handles back to its default.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        return {};
    }
    // The child is not yet reaped, so its pid cannot belong to another process and the pidfd names
    // this child.
    UniqueFd pidfd(openPidfd(pid));
    if (!pidfd) {
        // Without a pidfd the program could not be waited for; end it rather than leave it unowned.
        const int err = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        errno = err;
        return {};
    }
    return ProcessHandle(pid, std::move(pidfd));
}

// exit(3) gives 3 and a SIGKILL (9) gives 137; any other code gives -1.
int exitCodeOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED)
        return info.si_status;
    if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
        return 128 + info.si_status;
    return -1;
}

}  // namespace

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : pid_(other.pid_), pidfd_(std::move(other.pidfd_)), reaped_(other.reaped_), exitCode_(other.exitCode_) {
    other.pid_ = -1;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        // close gives away this handle's own child first; the swaps then leave other empty, so its
        // destructor does nothing.
        close();
        std::swap(pid_, other.pid_);
        std::swap(pidfd_, other.pidfd_);
        std::swap(reaped_, other.reaped_);
        std::swap(exitCode_, other.exitCode_);
    }
    return *this;
}

ProcessHandle::Wait ProcessHandle::wait(unsigned timeoutMs, int& exitCode) {
    // Before reaping, the cached code is -1; once reaped, every call returns Ended with that code
    // without asking the system again.
    exitCode = exitCode_;
    if (!pidfd_) {
        errno = EBADF;
        return Wait::Failed;
    }
    if (reaped_)
        return Wait::Ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd entry{pidfd_.get(), POLLIN, 0};
    for (;;) {
        int waitMs = -1;
        // Time left is recomputed on each pass so an EINTR does not restart the wait: with 5000 ms
        // asked and 1200 gone, poll gets 3800. A passed deadline clamps to 0, and kInfinite blocks
        // with -1.
        if (timeoutMs != kInfinite) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, INT32_MAX));
        }
        const int ready = ::poll(&entry, 1, waitMs);
        if (ready > 0)
            break;
        if (ready == 0)
            return Wait::TimedOut;
        if (errno != EINTR)
            return Wait::Failed;
    }
    siginfo_t info{};
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0)
        return Wait::Failed;
    reaped_ = true;
    exitCode_ = exitCodeOf(info);
    exitCode = exitCode_;
    return Wait::Ended;
}

void ProcessHandle::close() {
    if (!pidfd_)
        return;
    siginfo_t info{};
    // The pidfd moves into a shared pointer so a reaping thread can own it after this handle is
    // emptied.
    auto fd = std::make_shared<UniqueFd>(std::move(pidfd_));
    pid_ = -1;
    // Nothing more is done when the child was already reaped, when the non-blocking waitid fails,
    // or when that waitid has just reaped an ended child (si_pid set).
    if (reaped_ ||
        ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd->get()), &info, WEXITED | WNOHANG) !=
            0 ||
        info.si_pid != 0)
        return;
    // Still running: a waiting thread reaps it when it ends.
    try {
        // The thread retries waitid only on EINTR. Catching system_error keeps close, which the
        // destructor calls, from throwing.
        std::thread([fd] {
            siginfo_t ended{};
            while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd->get()), &ended, WEXITED) !=
                       0 &&
                   errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

ProcessHandle createWithArguments(const std::string& file, const std::vector<std::string>& arguments,
                                  bool show) {
    if (file.empty()) {
        errno = ENOENT;
        return {};
    }
    return spawn(file, arguments, show);
}

ProcessHandle create(const std::string& file, const std::string& parameters, bool show, pid_t* processId) {
    LOGP("createProcess filename = [%s], param = [%s], show = %d", file.c_str(), parameters.c_str(), show);
    ProcessHandle handle = createWithArguments(file, splitCommandLine(parameters), show);
    if (!handle) {
        LOGP("createProcess failed!!! lastError = %d", errno);
        return handle;
    }
    if (processId)
        *processId = handle.pid();
    return handle;
}

bool execute(const std::string& file, const std::string& parameters, bool show, unsigned timeoutMs) {
    ProcessHandle handle = create(file, parameters, show);
    if (!handle) {
        LOGP("execute failed!!! last error = %d", errno);
        return false;
    }
    // A time-out of 0 returns true once the program has started; the handle's destructor then
    // leaves the program to background reaping.
    if (timeoutMs == 0)
        return true;
    int exitCode = -1;
    errno = 0;
    switch (handle.wait(timeoutMs, exitCode)) {
        case ProcessHandle::Wait::Ended:
            LOGP("execute exitcode = %d lastError = %d", exitCode, errno);
            return exitCode == 0;
        // Returning ends the handle, so the program keeps running and is reaped when it ends.
        case ProcessHandle::Wait::TimedOut:
            LOGP("execute timeout!!!");
            return false;
        case ProcessHandle::Wait::Failed:
            break;
    }
    LOGP("execute failed!!! lastError = %d", errno);
    return false;
}

bool shell(const std::string& file, const std::string& parameters, bool runas, bool show) {
    LOGP("shell filename = [%s], param = [%s], runas = %d, show = %d", file.c_str(), parameters.c_str(),
         runas, show);
    errno = 0;
    bool ok = false;
    // Checks go in order: a URL that is no local path goes to openUrl; a bare name (searched in
    // PATH) or an executable regular file is started; any other existing path opens in its default
    // application; anything else is ENOENT. So ls is started, and an existing /tmp/a.pdf is
    // opened.
    if (file.empty()) {
        errno = ENOENT;
    } else if (usystem::looksLikeUri(file) && ::access(file.c_str(), F_OK) != 0) {
        ok = usystem::openUrl(file);
    } else if (file.find('/') == std::string::npos || isProgramFile(file)) {
        ok = static_cast<bool>(createWithArguments(file, splitCommandLine(parameters), show));
    } else if (::access(file.c_str(), F_OK) == 0) {
        ok = usystem::openUrl(file);
    } else {
        errno = ENOENT;
    }
    if (ok)
        errno = 0;
    LOGP("shellEx ret . lastError = %d", errno);
    if (!ok)
        LOGP("shellEx failed!!! lastError = %d", errno);
    return ok;
}

}  // namespace utility::process
