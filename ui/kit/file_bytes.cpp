/*
 * Reads a whole file in binary mode; an unopenable or empty file yields nullopt, so callers treat
 * both alike.
 */
#include "ui/kit/file_bytes.h"

#include <fstream>
#include <iterator>

namespace ui::kit {

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

}  // namespace ui::kit
