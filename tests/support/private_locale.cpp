/*
 * Compiles a locale with localedef from a source definition and a charmap into a temporary folder.
 * It then points LOCPATH and LC_ALL at that folder and switches the process locale to it. The
 * destructor returns to the C locale and unsets both variables.
 */
#include "tests/support/private_locale.h"

#include <locale.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

extern char** environ;

namespace test_support {

PrivateLocale::PrivateLocale(const std::string& source, const std::string& charmap) {
    const std::string name = source + "." + charmap;
    const std::string target = folder_.file(name);
    const char* argv[] = {"localedef", "-i", source.c_str(), "-f", charmap.c_str(), target.c_str(), nullptr};
    pid_t pid = -1;
    int status = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return;
    setenv("LOCPATH", folder_.path().c_str(), 1);
    setenv("LC_ALL", name.c_str(), 1);
    active_ = setlocale(LC_ALL, name.c_str()) != nullptr;
}

PrivateLocale::~PrivateLocale() {
    setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
}

}  // namespace test_support
