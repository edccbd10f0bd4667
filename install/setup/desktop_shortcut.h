#pragma once
// The game's desktop launcher.

#include <string>

namespace install {

// Writes `desktopFolder`/<name>.desktop (the name made safe, an existing launcher replaced), starting
// `targetPath` with `arguments` as one argument in `workingFolder`, with the icon at `iconPath`. Every
// field is quoted and escaped, so no text can add a key, a line or an argument. False (logged) on failure.
bool createShortcut(const std::string& desktopFolder, const std::string& name, const std::string& iconPath,
                    const std::string& workingFolder, const std::string& targetPath,
                    const std::string& arguments);

// The launcher's text, as createShortcut writes it.
std::string launcherText(const std::string& name, const std::string& iconPath,
                         const std::string& workingFolder, const std::string& targetPath,
                         const std::string& arguments);

}  // namespace install
