/*
 * Builds a new string holding every character of the text except '|', ';', bytes below 0x20 and
 * 0x7f.
 */
#include "utility/argument_value.h"

namespace utility {

std::string argumentValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '|' && c != ';' && byte >= 0x20 && byte != 0x7f)
            out += c;
    }
    return out;
}

}  // namespace utility
