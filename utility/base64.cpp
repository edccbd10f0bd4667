#include "utility/base64.h"

#include <glib.h>

namespace utility {
namespace {

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

std::string base64Decode(std::string_view text) {
    // GLib skips characters outside the alphabet and keeps an unpadded last group to itself: the text is
    // cut at the first such character and its last group padded (a lone character carries no byte).
    std::size_t end = 0;
    while (end < text.size() && inAlphabet(text[end]))
        ++end;
    std::string whole(text.substr(0, end - (end % 4 == 1 ? 1 : 0)));
    if (whole.size() % 4 != 0)
        whole.append(4 - whole.size() % 4, '=');
    gsize length = 0;
    guchar* bytes = g_base64_decode(whole.c_str(), &length);
    std::string out(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return out;
}

}  // namespace utility
