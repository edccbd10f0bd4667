#pragma once
// The skin's font face and the fonts shared by every window.

#include <string>

namespace ui::resources {

// "Microsoft YaHei UI" on systems that report version 6.2 or later, else "微软雅黑".
std::string skinFontFace(bool systemIs62OrLater);

// Font id -> pixel size: 12 + 2·id for 0-6, 28 + 4·(id − 7) for 7-12.
int sharedFontPixelSize(int id);

// Loads fontconfig's configuration and font caches, on any thread; false when it cannot. The aliases and
// the first text then find them loaded.
bool loadFontConfiguration();

// Teaches fontconfig that the skin's face names mean the CJK face installed here; false when fontconfig
// refused the rules. Must run before the first text is shaped.
bool installFontAliases();

}  // namespace ui::resources
