#pragma once
// The cairo context behind a Painter (offscreen renderer and the window host create it).

#include <cairo.h>

#include "ui/kit/painter.h"

namespace ui::kit {

struct Painter::Backend {
    cairo_t* cr;
};

}  // namespace ui::kit
