#pragma once
// Names from the web services made safe for the files and launchers they become.

#include <string>
#include <string_view>

namespace install {

// The longest name kept, in bytes (cut at a character boundary), leaving room for an extension.
inline constexpr size_t kMaxNameBytes = 200;

// `name` as one file name inside a folder: separators, control characters and runs of dots become "_"
// (so it can neither leave the folder nor name it or its parent), cut to kMaxNameBytes; empty stays empty.
std::string safeFileName(std::string_view name);

}  // namespace install
