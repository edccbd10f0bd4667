#pragma once
// The per-user files that stand in for the registry roots: one INI file per root under
// $XDG_CONFIG_HOME/orvelle-registry/ (default ~/.config), a section per key path. Changes happen under an
// flock on a lock file beside the store, re-read the store under that lock and replace it atomically, so
// writers in several processes lose nothing. A store that is not valid text reads as empty; the next change
// moves it aside (".corrupt-<time>" beside it) before it writes a new one.

#include <functional>
#include <string>

#include "utility/ini_file.h"

namespace utility {

enum class RegRoot { CurrentUser, LocalMachine };

namespace registry_store {

// "HKEY_CURRENT_USER.ini" or "HKEY_LOCAL_MACHINE.ini" in the store folder; empty without a home folder.
std::string path(RegRoot root);

// Reads the store; false (errno set) only when an existing file cannot be read.
bool read(RegRoot root, IniFile& store);

// Runs `change` on the current store under the lock and saves the result when it returns true (false
// means there is nothing to save). False (errno set) when the store cannot be locked, read or written.
bool update(RegRoot root, const std::function<bool(IniFile&)>& change);

}  // namespace registry_store
}  // namespace utility
