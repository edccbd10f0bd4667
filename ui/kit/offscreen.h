#pragma once
// Painting a window's tree without a display: into a Bitmap or a PNG file, at the window's size.

#include <string>

#include "ui/kit/bitmap.h"

namespace ui::kit {

class Window;

Bitmap renderWindow(Window& window);
// False (logged) when the file cannot be written.
bool renderWindowToPng(Window& window, const std::string& path);

}  // namespace ui::kit
