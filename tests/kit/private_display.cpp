#include "tests/kit/private_display.h"

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "standin/services/harness/run_command.h"

namespace kit_test {

XServer::XServer(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // A test killed by its time-out, or ended by an abort or a sanitizer, runs no destructor: the server
    // ends with it all the same (with the thread that started it: the test's main one).
    pid_ = standin::startChild({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                "-nolisten", "tcp", "-noreset"},
                               {}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XServer::~XServer() {
    standin::endChild(pid_);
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
