/*
 * Finds the home folder from $HOME or the password database. The desktop folder comes from the
 * XDG_DESKTOP_DIR entry of a size-capped user-dirs.dirs, with ~/Desktop as the fallback.
 */
#include "utility/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "utility/file_read.h"

namespace utility::ufile {
namespace {

constexpr size_t kMaxUserDirsFile = 64 * 1024;

// The value of `XDG_DESKTOP_DIR="..."`: "$HOME/x" or an absolute path, as xdg-user-dirs writes it.
std::string desktopFromUserDirs(const std::string& text, const std::string& home) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Skips lines that lack the key at the start or lack a closing quote. The size test makes
        // sure the closing quote is not the key's own opening quote.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // For home "/home/a", "$HOME/Desktop" becomes "/home/a/Desktop".
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // The first matching line decides. An empty or relative value, or one holding "/..", gives
        // empty, and desktopDir then falls back to ~/Desktop.
        if (value.empty() || value.front() != '/' || value.find("/..") != std::string::npos)
            return {};
        // Trailing slashes are dropped, but "/" alone stays.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value;
    }
    return {};
}

}  // namespace

std::string homeDir() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A nonzero result, including a buffer too small for the entry, gives an empty home.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string desktopDir() {
    const std::string home = homeDir();
    if (home.empty())
        return {};
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string configDir = configHome && configHome[0] == '/' ? configHome : home + "/.config";
    const FileRead read = readFileCapped(configDir + "/user-dirs.dirs", kMaxUserDirsFile);
    if (read.ok()) {
        const std::string desktop = desktopFromUserDirs(read.bytes, home);
        if (!desktop.empty())
            return desktop;
    }
    return home + "/Desktop";
}

}  // namespace utility::ufile
