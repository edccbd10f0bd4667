#pragma once
// Small drawing helpers shared by the skin's images. Every coordinate is in 1x units; the caller has
// already scaled the context for the 2x copy.

#include <cairo.h>

#include <cstdint>

namespace skin::painter {

struct Rgba {
    double r, g, b, a;
};

// 0xAARRGGBB, as the skin's colour attributes write it.
Rgba argb(std::uint32_t value);
void setColor(cairo_t* cr, Rgba color);

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void fillRoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius, Rgba color);
void verticalGradient(cairo_t* cr, double x, double y, double w, double h, double radius, Rgba top,
                      Rgba bottom);
// A soft shadow around a rounded rectangle, `spread` units wide, fading out from `alpha`.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double radius, double spread,
                double alpha);
void fillCircle(cairo_t* cr, double cx, double cy, double radius, Rgba color);
void strokeLine(cairo_t* cr, double x1, double y1, double x2, double y2, double width, Rgba color);

}  // namespace skin::painter
