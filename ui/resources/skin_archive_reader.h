#pragma once
// Unpacks the 7z skin archive into memory.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui::resources {

// Archive path ("/" separated, case-sensitive) -> the file's bytes.
using SkinFileTable = std::unordered_map<std::string, std::vector<std::uint8_t>>;

// Every file entry of the archive, in archive order, until the first entry that cannot be read whole or
// whose CRC does not match: the entries before it are kept. A damaged or truncated archive gives what could
// be read, never more.
SkinFileTable extractSkinArchive(std::span<const std::uint8_t> archive);

}  // namespace ui::resources
