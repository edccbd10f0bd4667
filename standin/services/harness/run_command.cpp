/*
 * Runs external programs for the harness. runCommand spawns one and waits for its exit code.
 * startChild forks one that keeps running with an adjusted environment and one inherited
 * descriptor, and endChild stops and reaps such a child.
 */
#include "standin/services/harness/run_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace standin {

int runCommand(const std::vector<std::string>& words) {
    if (words.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks the program up in PATH, and a failure to start returns -1.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child killed by a signal reports 128 plus the signal number, for example 137 for SIGKILL.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t startChild(const std::vector<std::string>& argv, const std::vector<std::string>& variables,
                 int keptDescriptor) {
    // Everything is laid out before the fork: the child of a threaded process only closes and execs.
    std::vector<std::string> environment;
    // Drops each inherited entry whose name, up to and including '=', matches an entry in
    // `variables`, then appends `variables`. So given "HOME=/x", the inherited HOME is replaced.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view current(*entry);
        bool replaced = false;
        for (const std::string& variable : variables)
            replaced = replaced ||
                       current.substr(0, current.find('=') + 1) == variable.substr(0, variable.find('=') + 1);
        if (!replaced)
            environment.emplace_back(current);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent gets the child's pid, or -1 when fork fails.
    if (pid != 0)
        return pid;
    // A parent that ended before the request took effect would leave this child running for good.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
        ::_exit(127);
    // Closes descriptors 3 to 1023 except keptDescriptor, so only stdio and that one descriptor
    // reach the program.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keptDescriptor)
            ::close(fd);
    }
    ::execvpe(words[0], words.data(), envp.data());
    ::_exit(127);
}

void endChild(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace standin
