#pragma once
// The kit's own reads of the skin state that skin_context.h installs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/geometry.h"
#include "ui/kit/skin_context.h"

namespace ui::kit {

const FontSpec& defaultFont();
// The shared font of an id; null when none was registered.
const FontSpec* sharedFont(int id);

// A layout value times the DPI factor, truncated.
int scaled(int value);
// Each edge of a layout rectangle scaled as above.
Rect scaledRect(const Rect& r);

// "@key" texts through the installed resolver; everything else (and everything without a resolver) as is.
std::string resolveSkinText(const std::string& text);

// Bytes of a skin file through the installed reader; nullopt without a reader or when missing.
std::optional<std::vector<std::uint8_t>> readSkinBytes(const std::string& name);

// Entry of the colour table; 0 outside it or without a table.
Color colorAtIndex(int index);

}  // namespace ui::kit
