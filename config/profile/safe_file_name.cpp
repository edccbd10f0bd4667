/*
 * Copies the text and rewrites it in two passes: first control bytes, DEL and both slashes become
 * '_', then every run of two or more dots does.
 */
#include "config/profile/safe_file_name.h"

namespace config::profile {

std::string neutralisedFileName(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\')
            c = '_';
    }
    // A lone dot stays, so "a.b" is kept, while "a...b" becomes "a___b".
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] != '.' || name[i + 1] != '.')
            continue;
        std::size_t end = i;
        while (end < name.size() && name[end] == '.')
            name[end++] = '_';
        i = end;
    }
    return name;
}

}  // namespace config::profile
