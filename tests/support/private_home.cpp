/*
 * Builds a temporary home with data, config and run folders, points five environment variables at
 * it or unsets them, and on destruction restores each saved value or unsets it again. The run
 * folder gets mode 0700, as XDG_RUNTIME_DIR expects.
 */
#include "tests/support/private_home.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

namespace test_support {
namespace {

const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                  "MIRELO_SETTINGS"};

}  // namespace

PrivateHome::PrivateHome() {
    // Every value is saved before any setenv below, so the destructor puts back the caller's
    // environment.
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        // A nullopt records that the variable was unset, so the destructor unsets it rather than
        // setting it to an empty string.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::filesystem::create_directories(file("data"));
    std::filesystem::create_directories(file("config"));
    std::filesystem::create_directories(file("run"));
    ::chmod(file("run").c_str(), 0700);
    ::setenv("HOME", root().c_str(), 1);
    ::setenv("XDG_DATA_HOME", file("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", file("config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", file("run").c_str(), 1);
    ::unsetenv("MIRELO_SETTINGS");
}

PrivateHome::~PrivateHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Tests may take rights away inside; give them back so that the folder can go.
    std::error_code ignored;
    // folder_ is destroyed only after this body runs, so its rights come back first; errors are
    // ignored because a destructor cannot report them.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all, ignored);
}

std::string PrivateHome::write(const std::string& relative, std::string_view bytes) const {
    return folder_.write(relative, bytes);
}

}  // namespace test_support
