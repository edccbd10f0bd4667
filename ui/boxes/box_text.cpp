#include "ui/boxes/box_text.h"

#include <glib.h>

#include <algorithm>

namespace msg {
namespace {

// Zero-width and invisible: placed after each "<" so that the markup reader never sees a tag.
constexpr std::string_view kWordJoiner = "\u2060";

bool dropped(gunichar c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c < 0xA0) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F;
}

}  // namespace

std::string literalBoxText(std::string_view text) {
    std::string withoutNul;
    withoutNul.reserve(text.size());
    for (char c : text)
        if (c != '\0')
            withoutNul += c;
    gchar* valid = g_utf8_make_valid(withoutNul.data(), static_cast<gssize>(withoutNul.size()));
    std::string out;
    size_t count = 0;
    for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (dropped(c))
            continue;
        if (count == kMaxLiteralChars) {
            out += "…";
            break;
        }
        ++count;
        // A leading "@" would make the kit look the rest up as a text key.
        if (out.empty() && c == '@')
            out += kWordJoiner;
        if (c == '\t' || c == '\n' || c == '\r') {
            out += ' ';
        } else if (c == '<') {
            out += '<';
            out += kWordJoiner;
        } else {
            out.append(p, static_cast<size_t>(g_utf8_next_char(p) - p));
        }
    }
    g_free(valid);
    return out;
}

int extraLineCount(int textWidth, int lineWidth) {
    if (lineWidth <= 0 || textWidth <= 0)
        return 0;
    return std::min(textWidth / lineWidth, kMaxExtraLines);
}

}  // namespace msg
