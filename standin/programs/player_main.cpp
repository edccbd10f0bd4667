// The player: records how it was started (arguments, user and group, home, working folder) in
// "vurezeda.record" beside itself, then runs until it is ended.

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "standin/programs/record_file.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    const passwd* user = ::getpwuid(::getuid());
    char cwd[PATH_MAX] = "";
    if (!::getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    standin::appendRecord(
        "vurezeda.record",
        "args=" + line + "\nuid=" + std::to_string(::getuid()) + "\ngid=" + std::to_string(::getgid()) +
            "\nuser=" + (user ? user->pw_name : "") +
            "\nhome=" + (std::getenv("HOME") ? std::getenv("HOME") : "") + "\ncwd=" + cwd + "\n");
    for (;;)
        ::pause();
}
