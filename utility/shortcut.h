#pragma once
// Shortcut resolution. Shortcuts here are freedesktop launchers (".desktop" files).

#include <string>

namespace utility::usystem {

// E_FAIL, as the shortcut resolution returns it.
inline constexpr int kEFail = static_cast<int>(0x80004005u);
inline constexpr int kShortcutUnreadable = 87;

// The program a launcher starts: 0 with `target` set (empty when the program's path is 516 bytes or
// longer), 87 when the launcher cannot be read or starts nothing, kEFail when the path does not name a
// launcher. A name ending in ".lnk" (any case) means the same name ending in ".desktop"; a ".desktop" name
// is taken as it is.
int resolveShortcutFromFile(const std::string& path, std::string& target);

}  // namespace utility::usystem
