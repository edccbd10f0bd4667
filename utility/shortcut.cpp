/*
 * Maps a shortcut path to the program its freedesktop launcher starts. A ".lnk" name is swapped
 * for the ".desktop" file of the same stem. The launcher is read with a size cap. The first word
 * of its Exec line becomes the target.
 */
#include "utility/shortcut.h"

#include <vector>

#include "base/log/log.h"
#include "utility/ascii_case.h"
#include "utility/atomic_file.h"
#include "utility/desktop_entry.h"
#include "utility/file_read.h"

namespace utility::usystem {
namespace {

// Launchers are small; anything larger is not one.
constexpr size_t kMaxLauncherSize = 1024 * 1024;
// The target buffer holds 515 bytes and a terminator.
constexpr size_t kMaxTargetSize = 515;

}  // namespace

int resolveShortcutFromFile(const std::string& path, std::string& target) {
    std::string launcher;
    // The size checks require at least one character before the suffix, so a bare ".lnk" or
    // ".desktop" is refused with kEFail.
    if (path.size() >= 5 && asciiEndsWithIgnoreCase(path, ".lnk"))
        launcher = path.substr(0, path.size() - 4) + ".desktop";
    else if (path.size() >= 9 && asciiEndsWithIgnoreCase(path, ".desktop"))
        launcher = path;
    else
        return kEFail;

    const FileRead read = readFileCapped(launcher, kMaxLauncherSize);
    std::string exec;
    std::vector<std::string> arguments;
    if (!read.ok() || !desktop_entry::readKey(read.bytes, "Exec", exec) ||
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
