#pragma once
// Text through Pango: the one place that sets fonts, wrapping, alignment and markup.

#include <cairo.h>

#include <string_view>

#include "ui/kit/text_style.h"

namespace ui::kit {

void drawTextLayout(cairo_t* cr, std::string_view text, const Rect& rect, const TextStyle& style);

}  // namespace ui::kit
