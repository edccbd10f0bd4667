#pragma once
// Base64 with the standard alphabet and "=" padding.

#include <string>
#include <string_view>

namespace utility {

std::string base64Encode(std::string_view bytes);

// Decodes up to the first "=" or the first character outside the alphabet; a trailing group that
// carries less than one byte is dropped.
std::string base64Decode(std::string_view text);

}  // namespace utility
