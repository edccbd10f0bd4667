#pragma once
// The skin's inline text markup, turned into Pango markup:
//   <b>…</b> bold, <i>…</i> italic, <u>…</u> underline, <c #RRGGBB>…</c> or <c RRGGBB>…</c> colour
//   (an empty <c> closes the open colour), <a>…</a> a link span (underlined), <n> and <p> line breaks.
// Other tags (<f>, <x>, <s>, <r>) are dropped with their brackets; a "<" that starts no tag is text.
// Spans left open are closed at the end, so any input gives well-formed Pango markup.

#include <string>
#include <string_view>

namespace ui::kit {

std::string toPangoMarkup(std::string_view text);

// The same text without any tag (line breaks kept as "\n").
std::string stripMarkup(std::string_view text);

}  // namespace ui::kit
