/*
 * Copies text to bytes and back, one char per byte, so tests can fill and read file tables as
 * strings.
 */
#include "tests/resources/byte_text.h"

namespace resources_test {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace resources_test
