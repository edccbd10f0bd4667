#pragma once
// The cairo surface behind a Bitmap; only the painter and the offscreen renderer look inside.

#include <cairo.h>

#include "ui/kit/bitmap.h"

namespace ui::kit {

struct Bitmap::Pixels {
    explicit Pixels(cairo_surface_t* s) : surface(s) {}
    ~Pixels() { cairo_surface_destroy(surface); }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    cairo_surface_t* surface;
};

// ARGB (straight alpha) of a pixel of an ARGB32 image surface.
std::uint32_t surfacePixel(cairo_surface_t* surface, int x, int y);

}  // namespace ui::kit
