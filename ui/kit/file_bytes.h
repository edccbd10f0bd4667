#pragma once
// Whole files from disk, for the skin images and layouts that live outside the skin.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui::kit {

// The bytes of the file at `path`; nullopt when it cannot be read or is empty.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path);

}  // namespace ui::kit
