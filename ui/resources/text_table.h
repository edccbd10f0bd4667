#pragma once
// The shared multi-language text table ("multi_language.tsv"): a code row, a name row, then one line per
// key with the text of each language in its own column.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui::resources {

using TextMap = std::unordered_map<std::string, std::string>;

inline constexpr std::size_t kMaxTextTableFileSize = 0x400000;
// A cell that needs more UTF-16 units than this comes out empty.
inline constexpr std::size_t kMaxCellUnits = 512;

// The texts of `languageCode`'s column (the first language column when the code row lacks it); nothing
// when the two header rows are not there. Parsing stops at the end of the data or at a NUL byte.
std::optional<TextMap> parseTextTable(std::string_view bytes, std::string_view languageCode);

using SkinReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)>;

// The table as start-up loads it: "multi_language.tsv" in the program folder when that file exists (and
// then only that file, if it holds 1 byte to 4 MiB), else the same name through `readSkin` when more than
// 10 bytes come back. Empty when nothing usable was found.
TextMap loadTextTable(const std::string& programFolder, std::string_view languageCode,
                      const SkinReader& readSkin);

// Number of UTF-16 units the UTF-8 text converts to.
std::size_t utf16Length(std::string_view utf8);

}  // namespace ui::resources
