#include "utility/shortcut.h"

#include <strings.h>

#include <vector>

#include "base/log/log.h"
#include "utility/atomic_file.h"
#include "utility/desktop_entry.h"

namespace utility::usystem {
namespace {

// Launchers are small; anything larger is not one.
constexpr size_t kMaxLauncherSize = 1024 * 1024;
// The target buffer holds 515 bytes and a terminator.
constexpr size_t kMaxTargetSize = 515;

bool endsWithNoCase(const std::string& text, const char* suffix, size_t suffixSize) {
    return text.size() >= suffixSize && ::strcasecmp(text.c_str() + text.size() - suffixSize, suffix) == 0;
}

}  // namespace

int resolveShortcutFromFile(const std::string& path, std::string& target) {
    std::string launcher;
    if (path.size() >= 5 && endsWithNoCase(path, ".lnk", 4))
        launcher = path.substr(0, path.size() - 4) + ".desktop";
    else if (path.size() >= 9 && endsWithNoCase(path, ".desktop", 8))
        launcher = path;
    else
        return kEFail;

    std::string text;
    std::string exec;
    std::vector<std::string> arguments;
    if (!readWholeFile(launcher, kMaxLauncherSize, text) || !desktop_entry::readKey(text, "Exec", exec) ||
        !desktop_entry::splitExec(exec, arguments) || arguments.empty())
        return kShortcutUnreadable;
    if (arguments[0].size() > kMaxTargetSize) {
        LOGP("resolveShortcutFromFile buffer is too small");
        target.clear();
        return 0;
    }
    target = arguments[0];
    return 0;
}

}  // namespace utility::usystem
