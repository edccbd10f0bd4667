#pragma once
// The packed skin (7z, LZMA2, solid) carried inside the program.

#include <cstdint>
#include <span>

namespace skin {

std::span<const std::uint8_t> embeddedSkinArchive();

}  // namespace skin
