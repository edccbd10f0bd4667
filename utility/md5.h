#pragma once
// MD5 digests as text, for identifiers and signatures (not for security).

#include <string>
#include <string_view>

namespace utility {

// Lowercase hexadecimal MD5 (32 characters); empty when the digest could not be computed.
std::string md5Hex(std::string_view text);

}  // namespace utility
