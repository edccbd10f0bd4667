#include "tests/kit/private_display.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace kit_test {
namespace {

pid_t g_server = 0;

void stopServer() {
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        waitpid(g_server, nullptr, 0);
    }
}

std::string startServer() {
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0)
        return "";
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        waitpid(pid, nullptr, 0);
        return "";
    }
    g_server = pid;
    std::atexit(stopServer);
    std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    return display;
}

}  // namespace

const std::string& privateDisplay() {
    static const std::string display = startServer();
    return display;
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
