/*
 * Builds and writes a desktop-entry launcher for the game. launcherText assembles the entry,
 * passing each value through field, which drops NUL bytes and escapes the rest. createShortcut
 * checks the folder and name, writes the text atomically with mode 0755, then sets GIO's trusted
 * metadata on the file.
 */
#include "install/setup/desktop_shortcut.h"

#include <gio/gio.h>

#include "base/log/log.h"
#include "install/setup/game_names.h"
#include "utility/atomic_file.h"
#include "utility/desktop_entry.h"
#include "utility/ufile.h"

namespace install {
namespace {

constexpr char kTag[] = "helper::disk::createShortcut";

// Key files cannot hold NUL; line breaks and tabs are escaped by escapeValue.
std::string field(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\0')
            out += c;
    return utility::desktop_entry::escapeValue(out);
}

// Lets GNOME start the launcher without asking; where there is no metadata store this does nothing.
void markTrusted(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    // The result is not checked, so a failure here does not change createShortcut's true return.
    g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(file);
}

}  // namespace

std::string launcherText(const std::string& name, const std::string& iconPath,
                         const std::string& workingFolder, const std::string& targetPath,
                         const std::string& arguments) {
    // The target and the arguments string are each quoted as one Exec argument, so "package=a b"
    // stays a single argument. The whole Exec line is then escaped again as a key-file value by
    // field.
    std::string exec = utility::desktop_entry::quoteExecArgument(targetPath);
    if (!arguments.empty())
        exec += " " + utility::desktop_entry::quoteExecArgument(arguments);
    return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + field(name) + "\nExec=" + field(exec) +
           "\nPath=" + field(workingFolder) + "\nIcon=" + field(iconPath) + "\nTerminal=false\n";
}

bool createShortcut(const std::string& desktopFolder, const std::string& name, const std::string& iconPath,
                    const std::string& workingFolder, const std::string& targetPath,
                    const std::string& arguments) {
    if (desktopFolder.empty()) {
        // Each failure logs its own numbered message, 1 to 4, so the log shows which check stopped
        // the launcher.
        LOGT(kTag, "install 1 of create shortcut failed!");
        return false;
    }
    if (!utility::ufile::makeDir(desktopFolder)) {
        LOGT(kTag, "install 2 of create shortcut failed!");
        return false;
    }
    // The file name is the made-safe game name, while the Name key keeps the original text, only
    // escaped.
    const std::string fileName = safeFileName(name);
    if (fileName.empty()) {
        LOGT(kTag, "install 3 of create shortcut failed!");
        return false;
    }
    const std::string path = desktopFolder + "/" + fileName + ".desktop";
    // The atomic write replaces any launcher of the same file name.
    if (!utility::writeFileAtomically(
            path, launcherText(name, iconPath, workingFolder, targetPath, arguments), 0755)) {
        LOGT(kTag, "install 4 of create shortcut failed!");
        return false;
    }
    markTrusted(path);
    return true;
}

}  // namespace install
