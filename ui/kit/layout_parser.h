#pragma once
// Layouts in the skin's XML dialect: a "Window" root with "Font", "Default" and "Image" entries and one
// root control, whose elements name control classes and carry their attributes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kit/layout_error.h"

namespace ui::kit {

class Window;

// Deeper elements are skipped (logged): a layout cannot exhaust the stack.
constexpr int kMaxLayoutDepth = 64;

// Builds the window's tree, fonts and window attributes from `xml`; `location` names the file in errors.
std::optional<LayoutError> parseLayout(std::string_view xml, const std::string& location, Window& window);

// Bytes of a layout: absolute paths from disk, everything else through the skin hooks.
std::optional<std::vector<std::uint8_t>> readLayoutFile(const std::string& name);

}  // namespace ui::kit
