/*
 * Builds Pango layouts from kit text styles for measuring, for locating a substring's box, and for
 * drawing onto a cairo context. configure sets the font, the text (markup converted, or stripped
 * when Pango rejects it), the alignment, and wrapping or ellipsizing. placeLayout then places the
 * block in the rectangle. Each call builds a fresh layout, which LayoutPtr releases on every
 * return path.
 */
#include "ui/kit/text_layout.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/log/log.h"
#include "ui/kit/markup.h"

namespace ui::kit {
namespace {

struct ObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, ObjectDeleter>;

// Pango refuses (and warns about) text that is not UTF-8; the kit shows it with replacement marks.
std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    // The repaired copy is allocated by GLib, so it is copied into a std::string and then freed.
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

void configure(PangoLayout* layout, std::string_view text, const TextStyle& style, int width) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.font.face.empty() ? "sans" : style.font.face.c_str());
    // An absolute size is in device pixels times PANGO_SCALE; a pixel size below 1 is raised to 1.
    pango_font_description_set_absolute_size(font, std::max(1, style.font.pixelSize) * PANGO_SCALE);
    pango_font_description_set_weight(font, style.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font, style.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (style.font.underline) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        // The layout takes its own reference to the list, so the local one is released right away.
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    std::string utf8 = validUtf8(text);
    if (style.markup) {
        std::string markup = toPangoMarkup(utf8);
        // The converted markup is test-parsed first; if Pango rejects it, a log line is written
        // and the text is shown with its tags removed instead.
        if (!pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) {
            LOGP("markup not shown: %s", utf8.c_str());
            pango_layout_set_text(layout, stripMarkup(utf8).c_str(), -1);
        } else {
            pango_layout_set_markup(layout, markup.c_str(), -1);
        }
    } else {
        pango_layout_set_text(layout, utf8.c_str(), -1);
    }
    // Each line sits by the alignment: within the width when wrapping, else within the widest line (the
    // block itself is then placed in the rectangle), so "<n>" breaks centre line by line.
    pango_layout_set_alignment(layout, style.align == HAlign::Center  ? PANGO_ALIGN_CENTER
                                       : style.align == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
    // A width is applied only when positive. Multiline text wraps at words and falls back to
    // characters; single-line text can be cut with an ending ellipsis.
    if (style.multiline && width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else if (style.endEllipsis && width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    // Single-line plain text shows newlines as glyphs instead of breaking, while markup keeps its
    // breaks so "<n>" still works.
    if (!style.multiline)
        pango_layout_set_single_paragraph_mode(layout, !style.markup);
}

PangoContext* measuringContext() {
    // One context from the default cairo font map is made on first use and kept for every later
    // measurement.
    static PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    return context;
}

}  // namespace

Size measureText(std::string_view text, const TextStyle& style, int maxWidth) {
    // Empty text measures 0 × 0 without a layout; a maxWidth of 0 or less measures unwrapped.
    if (text.empty())
        return {};
    LayoutPtr layout(pango_layout_new(measuringContext()));
    configure(layout.get(), text, style, maxWidth);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    return {w, h};
}

namespace {

struct Origin {
    double x;
    double y;
};

// Where the layout's top-left lands in `rect` by the style's alignment.
Origin placeLayout(PangoLayout* layout, const Rect& rect, const TextStyle& style) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    double x = rect.left;
    // Multiline layouts are already aligned within their width by Pango, so only single-line
    // blocks are shifted. For example, a 60-wide line in a 100-wide rect moves 20 when centred.
    // Subtracting logical.x removes the layout's own offset.
    if (!style.multiline) {
        if (style.align == HAlign::Center)
            x += (rect.width() - logical.width) / 2.0;
        if (style.align == HAlign::Right)
            x += rect.width() - logical.width;
        x -= logical.x;
    }
    double y = rect.top;
    if (style.valign == VAlign::Center)
        y += (rect.height() - logical.height) / 2.0;
    if (style.valign == VAlign::Bottom)
        y += rect.height() - logical.height;
    // Flooring puts the text on whole pixels.
    return {std::floor(x), std::floor(y)};
}

}  // namespace

Rect textSpanRect(std::string_view text, const Rect& rect, const TextStyle& style, std::string_view span) {
    if (text.empty() || span.empty())
        return {};
    LayoutPtr layout(pango_layout_new(measuringContext()));
    configure(layout.get(), text, style, rect.width());
    // The search runs on the layout's own text, with markup tags already gone, and finds only the
    // first occurrence of span.
    const std::string_view shown = pango_layout_get_text(layout.get());
    const size_t at = shown.find(span);
    if (at == std::string_view::npos)
        return {};
    const Origin origin = placeLayout(layout.get(), rect, style);
    // The union of every character's box, so that a span broken over two lines is covered whole.
    Rect box;
    bool first = true;
    const char* begin = shown.data() + at;
    // The loop steps by whole UTF-8 characters, so every index passed to Pango starts a character.
    for (const char* c = begin; c < begin + span.size(); c = g_utf8_next_char(c)) {
        PangoRectangle pos;
        pango_layout_index_to_pos(layout.get(), static_cast<int>(c - shown.data()), &pos);
        pango_extents_to_pixels(&pos, nullptr);
        // A character's box can have a negative width in right-to-left runs, so min and max give
        // left and right.
        const Rect glyph{static_cast<int>(origin.x) + std::min(pos.x, pos.x + pos.width),
                         static_cast<int>(origin.y) + pos.y,
                         static_cast<int>(origin.x) + std::max(pos.x, pos.x + pos.width),
                         static_cast<int>(origin.y) + pos.y + pos.height};
        if (first) {
            box = glyph;
            first = false;
        } else {
            box = {std::min(box.left, glyph.left), std::min(box.top, glyph.top),
                   std::max(box.right, glyph.right), std::max(box.bottom, glyph.bottom)};
        }
    }
    return box;
}

void drawTextLayout(cairo_t* cr, std::string_view text, const Rect& rect, const TextStyle& style) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    configure(layout.get(), text, style, rect.width());
    const Origin origin = placeLayout(layout.get(), rect, style);
    // The clip keeps text inside rect, and the save and restore undo both the clip and the source
    // colour afterwards.
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    // The same unpacking from alpha-high ARGB as the painter's fills.
    Color c = style.color;
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

}  // namespace ui::kit
