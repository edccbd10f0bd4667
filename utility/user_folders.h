#pragma once
// The user's home and desktop folders.

#include <string>

namespace utility::ufile {

// $HOME when absolute, else the password database's entry; empty when neither is known.
std::string homeDir();

// The XDG desktop folder: XDG_DESKTOP_DIR of "user-dirs.dirs" in the config folder ($XDG_CONFIG_HOME, else
// ~/.config), else ~/Desktop. No trailing "/"; empty without a home folder.
std::string desktopDir();

}  // namespace utility::ufile
