#pragma once
// Values from the web services put into the player's argument lines ("key=value|key=value;S.key=value")
// lose the characters that separate the line's fields, so that a name cannot add or change a field.

#include <string>

namespace utility {

// `text` without "|", ";" and control characters.
std::string argumentValue(const std::string& text);

}  // namespace utility
