/*
 * Provides the drawing primitives the skin images are built from, all taking 1x coordinates on a
 * cairo context. roundedRect only adds a path, so its callers fill, stroke or clip it themselves.
 * The fill, stroke and gradient helpers build their path, set the source and paint, leaving no
 * path behind. argb converts packed colours into the Rgba that the others take.
 */
#include "skin/painter/shapes.h"

#include <cmath>

namespace skin::painter {

Rgba argb(std::uint32_t value) {
    // Each byte becomes a fraction of 255, with alpha taken from the top byte. For example,
    // 0x80FF0000 gives r 1, g 0, b 0 and a about 0.502.
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
            ((value >> 24) & 0xFF) / 255.0};
}

void setColor(cairo_t* cr, Rgba color) {
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // The radius is clamped to half the shorter side so the corner arcs never overlap; radius 0
    // gives square corners.
    const double r = std::fmin(radius, std::fmin(w, h) / 2);
    // A new sub-path stops the first arc from being joined by a line to any current point the
    // context already had.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillCircle(cairo_t* cr, double cx, double cy, double radius, Rgba color) {
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    setColor(cr, color);
    cairo_fill(cr);
}

void fillRoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius, Rgba color) {
    roundedRect(cr, x, y, w, h, radius);
    setColor(cr, color);
    cairo_fill(cr);
}

void verticalGradient(cairo_t* cr, double x, double y, double w, double h, double radius, Rgba top,
                      Rgba bottom) {
    // The gradient runs along y only, from the rectangle's top to its bottom, the same at every x.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(pattern, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(pattern, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    roundedRect(cr, x, y, w, h, radius);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double radius, double spread,
                double alpha) {
    // Nested outlines, each a little fainter, approximate a blur without a filter.
    const int rings = 8;
    // Rings are drawn from the widest outward ring inward, so the inner rings stack on top and the
    // shadow darkens toward the shape.
    for (int i = rings; i >= 1; --i) {
        const double grow = spread * i / rings;
        // This works out to alpha·(9 − i)/32. With alpha 0.55, the outermost ring (i = 8) gets
        // 0.017 and the innermost (i = 1) gets 0.138.
        const double fade = alpha * (1.0 - static_cast<double>(i - 1) / rings) / rings * 2;
        roundedRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, radius + grow);
        cairo_set_source_rgba(cr, 0, 0, 0, fade);
        cairo_fill(cr);
    }
}

void strokeLine(cairo_t* cr, double x1, double y1, double x2, double y2, double width, Rgba color) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_set_line_width(cr, width);
    // Round caps extend each line by half its width past both ends, so short strokes draw as dots.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, color);
    cairo_stroke(cr);
}

}  // namespace skin::painter
