#pragma once
// Text as bytes and back, for tables that hold file contents.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace resources_test {

std::vector<std::uint8_t> bytesOf(std::string_view text);
std::string textOf(const std::vector<std::uint8_t>& bytes);

}  // namespace resources_test
