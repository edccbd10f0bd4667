#pragma once
// Readers for the value forms of layout attributes: numbers, "l,t,r,b", "w,h", colours, booleans and
// attribute lists (name="value" name2='value2').

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/kit/geometry.h"

namespace ui::kit {

// A decimal integer (leading blanks and sign allowed); `fallback` when none is there. Values are clamped
// to +-1,000,000 so that absurd layouts cannot overflow later arithmetic.
int parseInt(std::string_view text, int fallback = 0);
// Comma-separated integers; missing ones are 0.
Rect parseRect(std::string_view text);
Size parseSize(std::string_view text);
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB" or bare hex digits; nullopt when it is no colour.
std::optional<Color> parseColor(std::string_view text);
bool parseBool(std::string_view text);

using AttributeList = std::vector<std::pair<std::string, std::string>>;
// name="value" pairs separated by blanks, either quote kind; stops at the first malformed pair.
AttributeList parseAttributeList(std::string_view text);

}  // namespace ui::kit
