#pragma once
// How a text is set: font, colour, alignment, wrapping and whether it carries the skin's markup.

#include <string_view>

#include "ui/kit/geometry.h"
#include "ui/kit/skin_context.h"

namespace ui::kit {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextStyle {
    FontSpec font;
    Color color = 0xFF000000;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Center;
    bool multiline = false;  // wrap at the width and honour line breaks
    bool endEllipsis = false;
    bool markup = false;  // the text holds <b>, <c …>, <n> (see markup.h)
};

// Pixel size of the text as it would be drawn; `maxWidth` > 0 wraps multi-line text at that width.
Size measureText(std::string_view text, const TextStyle& style, int maxWidth = 0);
// Where `span` (as shown, without markup) lands when the text is drawn into `rect`: the box around its
// characters, in the rectangle's coordinates; empty when the shown text does not hold it.
Rect textSpanRect(std::string_view text, const Rect& rect, const TextStyle& style, std::string_view span);

}  // namespace ui::kit
