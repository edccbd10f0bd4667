/*
 * Carries out the Painter's operations on a cairo context, or, in a listing pass with no backend,
 * only records images and clip rectangles. Image strings are drawn nine-slice: the source is cut
 * by its corner insets into a 3×3 grid and each cell is copied, stretched or tiled onto the
 * matching cell of the destination. Clips nest through cairo_save and cairo_restore, so each
 * pushClip must be matched by a popClip in the same order.
 */
#include "ui/kit/painter.h"

#include <cmath>

#include "ui/kit/bitmap_pixels.h"
#include "ui/kit/image_store.h"
#include "ui/kit/painter_backend.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/text_layout.h"

namespace ui::kit {
namespace {

// Color packs alpha, red, green and blue from the high byte down; 0x80FF0000 becomes red 1.0 at
// alpha 128/255, about 0.5.
void setColor(cairo_t* cr, Color color) {
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

void roundedPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The corner radius is capped at half the shorter side: w 10, h 40, r 8 gives r 5. A radius of
    // zero or less gives a plain rectangle.
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A new sub-path keeps the first arc from joining whatever point the path was left at; the
    // arcs then run clockwise from the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

Rect scaledBy(const Rect& r, float s) {
    // Each edge is scaled and truncated separately: {3, 3, 7, 9} at 1.5 becomes {4, 4, 10, 13}.
    auto m = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
    return {m(r.left), m(r.top), m(r.right), m(r.bottom)};
}

// Draws the `src` part of `surface` stretched (or tiled) over `dst`.
void drawPiece(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Rect& dst, double alpha,
               bool tiled) {
    // Empty cells are skipped, which also covers grid cells whose corner inset is zero.
    if (src.isEmpty() || dst.isEmpty())
        return;
    bool stretched = !tiled && (src.width() != dst.width() || src.height() != dst.height());
    if (!stretched && !tiled) {
        // Pixel for pixel: the image itself, offset, is the cheapest source pixman can copy from.
        cairo_save(cr);
        cairo_rectangle(cr, dst.left, dst.top, dst.width(), dst.height());
        cairo_set_source_surface(cr, surface, dst.left - src.left, dst.top - src.top);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        if (alpha < 1.0) {
            // A fill has no alpha form, so a faded copy clips to the rectangle and paints with
            // alpha instead.
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        } else {
            cairo_fill(cr);
        }
        cairo_restore(cr);
        return;
    }
    // Stretched and tiled cells read from a sub-surface, so that padding or repeating uses only
    // this cell's pixels and not the rest of the image.
    cairo_surface_t* piece =
        cairo_surface_create_for_rectangle(surface, src.left, src.top, src.width(), src.height());
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    if (stretched) {
        cairo_scale(cr, static_cast<double>(dst.width()) / src.width(),
                    static_cast<double>(dst.height()) / src.height());
    }
    cairo_set_source_surface(cr, piece, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // PAD repeats the edge pixels so a stretched edge does not blend with transparency outside the
    // cell; REPEAT tiles the cell from dst's top-left corner.
    cairo_pattern_set_extend(pattern, tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    // The smoothing filter is used only when scaling; tiles and same-size copies stay pixel-exact.
    cairo_pattern_set_filter(pattern, stretched ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    if (alpha < 1.0) {
        cairo_paint_with_alpha(cr, alpha);
    } else {
        cairo_paint(cr);
    }
    cairo_restore(cr);
    cairo_surface_destroy(piece);
}

}  // namespace

void Painter::fillRect(const Rect& rect, Color color, int radius) {
    // Returns with no drawing in a listing pass, for an empty rectangle, or for an alpha of zero.
    // The radius argument is halved before use, so 8 gives a 4-pixel arc.
    if (!backend_ || rect.isEmpty() || (color >> 24) == 0)
        return;
    cairo_t* cr = backend_->cr;
    setColor(cr, color);
    roundedPath(cr, rect.left, rect.top, rect.width(), rect.height(), radius / 2.0);
    cairo_fill(cr);
}

void Painter::strokeRect(const Rect& rect, int width, Color color, int radius) {
    if (!backend_ || rect.isEmpty() || width <= 0 || (color >> 24) == 0)
        return;
    cairo_t* cr = backend_->cr;
    setColor(cr, color);
    cairo_set_line_width(cr, width);
    double half = width / 2.0;
    // The path is inset by half the line width so the stroke lies inside the rectangle. For width
    // 2 on a 10-pixel-wide rect, the path is 8 wide at left + 1 and the stroke covers left to left
    // + 10.
    roundedPath(cr, rect.left + half, rect.top + half, rect.width() - width, rect.height() - width,
                radius / 2.0);
    cairo_stroke(cr);
}

bool Painter::drawImage(const std::string& imageString, const Rect& controlRect) {
    // A string that does not parse draws nothing and returns false.
    auto spec = parseImageString(imageString);
    return spec && drawImage(*spec, controlRect);
}

bool Painter::drawImage(const ImageSpec& image, const Rect& controlRect) {
    // In a listing pass the spec is only recorded. It counts as drawn without being loaded, so
    // images can be decoded ahead.
    if (listed_) {
        listed_->push_back(image);
        return true;
    }
    const SkinImage& loaded = loadSkinImage(image.file, image.dpiScaled);
    if (loaded.bitmap.isNull())
        return false;
    const Bitmap& bitmap = loaded.bitmap;
    Rect bounds{0, 0, bitmap.width(), bitmap.height()};
    // Source coordinates are scaled to the loaded bitmap's resolution and cut to its bounds. A
    // source whose right or bottom is 0 selects the whole image.
    Rect src = image.source ? scaledBy(*image.source, loaded.coordinateScale).intersected(bounds) : bounds;
    if (image.source && (image.source->right == 0 || image.source->bottom == 0))
        src = bounds;
    if (src.isEmpty())
        return false;
    Rect dst = controlRect;
    // Dest edges are offsets from the control's top-left, scaled by the DPI factor.
    if (image.dest) {
        dst = {controlRect.left + scaled(image.dest->left), controlRect.top + scaled(image.dest->top),
               controlRect.left + scaled(image.dest->right), controlRect.top + scaled(image.dest->bottom)};
    }
    // An empty destination still counts as drawn, because the image itself loaded.
    if (dst.isEmpty())
        return true;
    Rect c = scaledBy(image.corner, loaded.coordinateScale);
    // Corners are clamped so that left plus right fits the source width: with width 20 and insets
    // 12 and 12, right becomes 8. The same holds for top and bottom.
    c.left = std::clamp(c.left, 0, src.width());
    c.right = std::clamp(c.right, 0, src.width() - c.left);
    c.top = std::clamp(c.top, 0, src.height());
    c.bottom = std::clamp(c.bottom, 0, src.height() - c.top);
    // Corners keep their pixel size unless the destination is too small for them.
    Rect d = c;
    // Corners too wide for the destination shrink in proportion. Insets of 12 and 8 into a width
    // of 10 give f 0.5, so left is 6 and right takes the remaining 4, which keeps the sum exact.
    if (d.left + d.right > dst.width()) {
        double f = static_cast<double>(dst.width()) / (d.left + d.right);
        d.left = static_cast<int>(d.left * f);
        d.right = dst.width() - d.left;
    }
    if (d.top + d.bottom > dst.height()) {
        double f = static_cast<double>(dst.height()) / (d.top + d.bottom);
        d.top = static_cast<int>(d.top * f);
        d.bottom = dst.height() - d.top;
    }
    cairo_surface_t* surface = bitmap.pixels()->surface;
    double alpha = image.fade / 255.0;
    // Four edges per axis for the source and four for the destination mark out the matching 3×3
    // cells.
    int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    int dx[4] = {dst.left, dst.left + d.left, dst.right - d.right, dst.right};
    int dy[4] = {dst.top, dst.top + d.top, dst.bottom - d.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            bool centre = row == 1 && col == 1;
            // A hole leaves the centre undrawn. Only the centre is ever tiled; edges and corners
            // are stretched or copied.
            if (centre && image.hole)
                continue;
            bool tiled = centre && (image.xtiled || image.ytiled);
            drawPiece(backend_->cr, surface, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                      {dx[col], dy[row], dx[col + 1], dy[row + 1]}, alpha, tiled);
        }
    }
    return true;
}

void Painter::drawBitmap(const Bitmap& bitmap, const Rect& dest, bool smooth) {
    // The whole bitmap is scaled to fill dest; PAD keeps its border pixels from fading into
    // transparency at the edges.
    if (!backend_ || bitmap.isNull() || dest.isEmpty())
        return;
    cairo_t* cr = backend_->cr;
    cairo_save(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.width(), dest.height());
    cairo_clip(cr);
    cairo_translate(cr, dest.left, dest.top);
    cairo_scale(cr, static_cast<double>(dest.width()) / bitmap.width(),
                static_cast<double>(dest.height()) / bitmap.height());
    cairo_set_source_surface(cr, bitmap.pixels()->surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Painter::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
    if (!backend_ || text.empty() || rect.isEmpty())
        return;
    drawTextLayout(backend_->cr, text, rect, style);
}

void Painter::pushClip(const Rect& rect, int cornerRadius) {
    // In a listing pass the stack holds each clip already intersected with its parent, so the top
    // of the stack is the current clip.
    if (!backend_) {
        listedClips_.push_back(listedClips_.empty() ? rect : listedClips_.back().intersected(rect));
        return;
    }
    // cairo_save here is what lets popClip's cairo_restore drop this clip and return to the
    // parent. Negative sizes become 0, so an inverted rectangle clips everything.
    cairo_save(backend_->cr);
    roundedPath(backend_->cr, rect.left, rect.top, std::max(0, rect.width()), std::max(0, rect.height()),
                cornerRadius / 2.0);
    cairo_clip(backend_->cr);
}

void Painter::popClip() {
    if (!backend_) {
        listedClips_.pop_back();
        return;
    }
    cairo_restore(backend_->cr);
}

Rect Painter::clipBox() const {
    // With no clip pushed in a listing pass, the drawable area is a kMaxSurfaceSide square.
    if (!backend_)
        return listedClips_.empty() ? Rect{0, 0, kMaxSurfaceSide, kMaxSurfaceSide} : listedClips_.back();
    double x1, y1, x2, y2;
    // Cairo's clip extents are rounded outward, so partly covered pixels count as drawable.
    cairo_clip_extents(backend_->cr, &x1, &y1, &x2, &y2);
    return {static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
            static_cast<int>(std::ceil(x2)), static_cast<int>(std::ceil(y2))};
}

}  // namespace ui::kit
