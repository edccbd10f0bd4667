#include "tests/kit/private_display.h"

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace kit_test {

XServer::XServer(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Made before the fork: the child of a threaded process must not allocate.
    const std::string fd = std::to_string(fds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A test killed by its time-out, or ended by an abort or a sanitizer, runs no destructor: the
        // server ends with it all the same. The request is tied to the forking thread, the test's main one.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    pid_ = pid;
    if (!number.empty())
        display_ = ":" + number;
}

XServer::~XServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

const std::string& privateDisplay() {
    static XServer* const server = [] {
        // Ended at exit, after every window of the test program is gone.
        static XServer own("1280x1024x24");
        if (!own.display().empty()) {
            setenv("DISPLAY", own.display().c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            setenv("GDK_BACKEND", "x11", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("GSETTINGS_BACKEND", "memory", 1);
        }
        return &own;
    }();
    return server->display();
}

int runWithDisplay(const std::string& commandLine, std::string* output) {
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_command_line_sync(commandLine.c_str(), &out, nullptr, &status, &error)) {
        g_clear_error(&error);
        return -1;
    }
    if (output)
        *output = out ? out : "";
    g_free(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kit_test
