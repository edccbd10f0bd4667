/*
 * Describes every image of the skin as a name, a size at 1x and a callback that paints it with the
 * helpers from shapes.h. skinImages first lists the fixed images. It then appends the four states
 * of each pill button through addButtonStates, followed by twelve spinner frames. Each callback
 * captures its parameters by value, so the list can be drawn later at any scale. Colours come from
 * the palette constants, turned into Rgba by argb.
 */
#include "skin/painter/images.h"

#include <cmath>
#include <string>

#include "skin/painter/shapes.h"

namespace skin::painter {
namespace {

// The palette of the dark look; the window colours follow the colour table's defaults.
const Rgba kWindowTop = argb(0xFF24243A);
const Rgba kWindowBottom = argb(0xFF17171F);
const Rgba kYellow = argb(0xFFFADE4B);
const Rgba kYellowHover = argb(0xFFFFE866);
const Rgba kYellowPushed = argb(0xFFE0C53A);
const Rgba kYellowDisabled = argb(0xFF6B6440);
const Rgba kGrey = argb(0xFF44444C);
const Rgba kGreyHover = argb(0xFF52525C);
const Rgba kGreyPushed = argb(0xFF38383F);
const Rgba kGreyDisabled = argb(0xFF2E2E33);
const Rgba kWhite = argb(0xFFFFFFFF);
const Rgba kDim = argb(0xFFB8B8BA);
const Rgba kAccent = argb(0xFF6765F6);

// The glow is a radial pattern centred at 38% of the height, running from radius 10 out to 45% of
// the width. On the 640 × 400 background that is (320, 152) out to 288, fading from alpha 0.18 to
// none.
void windowBackground(cairo_t* cr, double w, double h) {
    verticalGradient(cr, 0, 0, w, h, 0, kWindowTop, kWindowBottom);
    // A quiet glow behind the logo.
    cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h * 0.38, 10, w / 2, h * 0.38, w * 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.40, 0.40, 0.96, 0.18);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.40, 0.40, 0.96, 0.0);
    // The fill covers the whole image, and the glow's outer stop has alpha 0, so it fades out with
    // no visible edge.
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    // Destroying the pattern after the fill is allowed because cairo holds its own reference while
    // the pattern is the source.
    cairo_pattern_destroy(glow);
}

void maskLayer(cairo_t* cr, double w, double h) {
    verticalGradient(cr, 0, 0, w, h, 0, argb(0x33000000), argb(0xD9101016));
}

void windowShadow(cairo_t* cr, double w, double h) {
    // For the 656 × 416 shadow image, the shadowed rectangle spans 4,4 to 652,412. The shadow
    // spreads 4 units further out, its corner radius growing from 6 to 10.
    softShadow(cr, 4, 4, w - 8, h - 8, 6, 4, 0.55);
    // The window itself (the layout's root, at the inset of 4 and 16 smaller than the image) covers
    // exactly this part; clearing more would leave a see-through band between window and shadow.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // w - 16 and h - 16 give 640 × 400 placed at 4,4, the same size as bg.png.
    roundedRect(cr, 4, 4, w - 16, h - 16, 2);
    cairo_fill(cr);
    // Restores the default operator so that any later drawing composites instead of erasing.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void logo(cairo_t* cr) {
    // Emblem: a rounded tile with a play triangle, beside the wordmark.
    verticalGradient(cr, 20, 36, 80, 80, 20, kYellowHover, kYellowPushed);
    cairo_move_to(cr, 50, 56);
    cairo_line_to(cr, 78, 76);
    cairo_line_to(cr, 50, 96);
    cairo_close_path(cr);
    setColor(cr, argb(0xFF1F1F29));
    cairo_fill(cr);
    // The wordmark's baseline sits at y 88, with the accent underline 16 units lower, from x 116
    // to 256, inside the 276-wide image.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 36);
    setColor(cr, kWhite);
    cairo_move_to(cr, 114, 88);
    cairo_show_text(cr, "Mirelo");
    strokeLine(cr, 116, 104, 256, 104, 3, kAccent);
}

void titleButton(cairo_t* cr, bool close, Rgba back, Rgba mark) {
    // A back with alpha 0 skips the fill, so the normal states show only the mark.
    if (back.a > 0) {
        fillRoundedRect(cr, 0, 0, 36, 34, 0, back);
    }
    // close draws an X across 13..23; otherwise a dash is drawn at y 17, half of the 34-unit
    // height.
    if (close) {
        strokeLine(cr, 13, 12, 23, 22, 1.6, mark);
        strokeLine(cr, 23, 12, 13, 22, 1.6, mark);
    } else {
        strokeLine(cr, 12, 17, 24, 17, 1.6, mark);
    }
}

// roundedRect clamps the radius to half the shorter side, so radius 28 on a 56-high button gives
// fully round ends.
void pillButton(cairo_t* cr, double w, double h, double radius, Rgba color) {
    fillRoundedRect(cr, 0, 0, w, h, radius, color);
    // A faint top highlight keeps the flat fill from looking dead.
    cairo_save(cr);
    roundedRect(cr, 0, 0, w, h, radius);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, w, h / 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The ring has radius 6.5 and is centred in the 16-unit image. The selected dot is always the
// fixed yellow, whatever colour the ring has.
void radio(cairo_t* cr, Rgba ring, bool selected) {
    cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.2);
    setColor(cr, ring);
    cairo_stroke(cr);
    if (selected)
        fillCircle(cr, 8, 8, 3.5, kYellow);
}

// The checked state fills a 13-unit yellow box at 1.5,1.5, draws a dark tick and returns early, so
// the outline below is drawn only when unchecked.
void checkbox(cairo_t* cr, bool checked) {
    if (checked) {
        fillRoundedRect(cr, 1.5, 1.5, 13, 13, 2.5, kYellow);
        cairo_move_to(cr, 4.5, 8.2);
        cairo_line_to(cr, 7, 10.8);
        cairo_line_to(cr, 11.8, 5.4);
        cairo_set_line_width(cr, 1.6);
        setColor(cr, argb(0xFF1F1F29));
        cairo_stroke(cr);
        return;
    }
    roundedRect(cr, 2, 2, 12, 12, 2.5);
    cairo_set_line_width(cr, 1.2);
    setColor(cr, kDim);
    cairo_stroke(cr);
}

// A folder outline spanning 3..21 of the 24-unit image, with a tab step from x 9 to 11 and a line
// at y 11 marking the flap.
void folderIcon(cairo_t* cr, Rgba color) {
    cairo_move_to(cr, 3, 6);
    cairo_line_to(cr, 9, 6);
    cairo_line_to(cr, 11, 8);
    cairo_line_to(cr, 21, 8);
    cairo_line_to(cr, 21, 19);
    cairo_line_to(cr, 3, 19);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, color);
    cairo_stroke(cr);
    strokeLine(cr, 3, 11, 21, 11, 1.2, color);
}

void customPathIcon(cairo_t* cr) {
    // A small pencil: "choose the folder yourself".
    fillCircle(cr, 8, 8, 7.5, argb(0x33FFFFFF));
    strokeLine(cr, 5, 11, 10.5, 5.5, 1.8, kWhite);
    strokeLine(cr, 4.6, 11.4, 4.4, 11.6, 1.8, kYellow);
}

void errorImage(cairo_t* cr) {
    // Everything is centred at 48 in the 96-unit image: a faint halo of radius 40, a red disc of
    // 28 and a white X spanning 20 units.
    fillCircle(cr, 48, 48, 40, argb(0x26FF6B6B));
    fillCircle(cr, 48, 48, 28, argb(0xFFE25555));
    strokeLine(cr, 38, 38, 58, 58, 4, kWhite);
    strokeLine(cr, 58, 38, 38, 58, 4, kWhite);
}

void noticeIcon(cairo_t* cr) {
    // An exclamation mark, a bar from y 13 to 28 with a dot at 35, on a yellow disc of radius 21
    // centred in the 48-unit icon.
    fillCircle(cr, 24, 24, 21, kYellow);
    strokeLine(cr, 24, 13, 24, 28, 4, argb(0xFF1F1F29));
    fillCircle(cr, 24, 35, 2.4, argb(0xFF1F1F29));
}

void okIcon(cairo_t* cr) {
    // The tick below uses round caps and joins so that its corner and ends match the round discs.
    fillCircle(cr, 24, 24, 21, argb(0xFF3CC480));
    cairo_move_to(cr, 14, 25);
    cairo_line_to(cr, 21, 32);
    cairo_line_to(cr, 35, 17);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, kWhite);
    cairo_stroke(cr);
}

// Three 24 × 24 states side by side: normal, hover, pushed.
void closeStrip(cairo_t* cr) {
    // State i is drawn at x = 24·i, and the normal back has alpha 0, so no fill is drawn for it.
    // For example, i = 2 fills x 50..70 and draws its X from 56 to 64.
    const Rgba marks[] = {kDim, kWhite, kDim};
    const Rgba backs[] = {argb(0), argb(0xFFE25555), argb(0xFFB84444)};
    for (int i = 0; i < 3; ++i) {
        const double x = i * 24;
        if (backs[i].a > 0) {
            fillRoundedRect(cr, x + 2, 2, 20, 20, 4, backs[i]);
        }
        strokeLine(cr, x + 8, 8, x + 16, 16, 1.5, marks[i]);
        strokeLine(cr, x + 16, 8, x + 8, 16, 1.5, marks[i]);
    }
}

void edgeShadow(cairo_t* cr, bool top) {
    // The top piece fades from the shadow colour at y 0 to transparent at 16; the bottom piece is
    // the same gradient reversed.
    verticalGradient(cr, 0, 0, 16, 16, 0, top ? argb(0x59000000) : argb(0x00000000),
                     top ? argb(0x00000000) : argb(0x59000000));
}

void editBox(cairo_t* cr, Rgba border) {
    // The 0.5 offset puts the 1-unit border on pixel centres at 1x, so the line draws crisp rather
    // than smeared over two pixels.
    fillRoundedRect(cr, 0.5, 0.5, 31, 31, 4, argb(0xFF17171F));
    roundedRect(cr, 0.5, 0.5, 31, 31, 4);
    cairo_set_line_width(cr, 1);
    setColor(cr, border);
    cairo_stroke(cr);
}

// One frame of the spinner: twelve spokes, the head at `frame` brightest.
void loadingFrame(cairo_t* cr, int frame) {
    for (int spoke = 0; spoke < 12; ++spoke) {
        // age is how many steps a spoke trails the head, wrapped to 0..11, and the +12 keeps the %
        // operand non-negative. For frame 2 and spoke 5, (2 − 5 + 12) % 12 = 9, giving alpha 1 −
        // 9·0.075 = 0.325.
        const int age = (frame - spoke + 12) % 12;
        // Spoke 0 points straight up (−π/2), and each following spoke turns 30° clockwise, since
        // cairo's y axis points down.
        const double angle = spoke * M_PI / 6 - M_PI / 2;
        const double alpha = 1.0 - age * 0.075;
        // Each spoke runs from radius 10 to radius 19 around the centre 24,24 of the 48-unit
        // frame.
        strokeLine(cr, 24 + 10 * std::cos(angle), 24 + 10 * std::sin(angle), 24 + 19 * std::cos(angle),
                   24 + 19 * std::sin(angle), 3.4, Rgba{kYellow.r, kYellow.g, kYellow.b, alpha});
    }
}

// Appends four images named prefix + state + ".png" in the order normal, hover, pushed, disabled,
// matching the order of colors. The lambda copies w, h, radius and color because the callback runs
// after this function has returned.
void addButtonStates(std::vector<SkinImage>& images, const std::string& prefix, int w, int h, double radius,
                     const Rgba (&colors)[4]) {
    const char* states[] = {"normal", "hover", "pushed", "disabled"};
    for (int i = 0; i < 4; ++i) {
        const Rgba color = colors[i];
        images.push_back({prefix + states[i] + ".png", w, h,
                          [w, h, radius, color](cairo_t* cr) { pillButton(cr, w, h, radius, color); }});
    }
}

}  // namespace

std::vector<SkinImage> skinImages() {
    std::vector<SkinImage> images = {
        {"bg_shadow.png", 656, 416, [](cairo_t* cr) { windowShadow(cr, 656, 416); }},
        {"bg.png", 640, 400, [](cairo_t* cr) { windowBackground(cr, 640, 400); }},
        {"masklayer.png", 640, 400, [](cairo_t* cr) { maskLayer(cr, 640, 400); }},
        {"logo.png", 276, 152, logo},
        {"btn_min_normal.png", 36, 34, [](cairo_t* cr) { titleButton(cr, false, argb(0), kDim); }},
        {"btn_min_hover.png", 36, 34, [](cairo_t* cr) { titleButton(cr, false, argb(0x1AFFFFFF), kWhite); }},
        {"btn_min_pushed.png", 36, 34, [](cairo_t* cr) { titleButton(cr, false, argb(0x0DFFFFFF), kDim); }},
        {"btn_close_normal.png", 36, 34, [](cairo_t* cr) { titleButton(cr, true, argb(0), kDim); }},
        {"btn_close_hover.png", 36, 34, [](cairo_t* cr) { titleButton(cr, true, argb(0xFFE25555), kWhite); }},
        {"btn_close_pushed.png", 36, 34,
         [](cairo_t* cr) { titleButton(cr, true, argb(0xFFB84444), kWhite); }},
        {"userdefinition.png", 16, 16, customPathIcon},
        {"folder_normal.png", 24, 24, [](cairo_t* cr) { folderIcon(cr, kDim); }},
        {"folder_hover.png", 24, 24, [](cairo_t* cr) { folderIcon(cr, kYellow); }},
        {"progress_bg.png", 8, 4, [](cairo_t* cr) { fillRoundedRect(cr, 0, 0, 8, 4, 2, argb(0xFF36363D)); }},
        {"progress_fg.png", 8, 4, [](cairo_t* cr) { fillRoundedRect(cr, 0, 0, 8, 4, 2, kYellow); }},
        {"downloadError.png", 96, 96, errorImage},
        {"common/msg_noice48.png", 48, 48, noticeIcon},
        {"common/msg_ok48.png", 48, 48, okIcon},
        {"common/close.png", 72, 24, closeStrip},
        {"common/shadow_top.png", 16, 16, [](cairo_t* cr) { edgeShadow(cr, true); }},
        {"common/shadow_bottom.png", 16, 16, [](cairo_t* cr) { edgeShadow(cr, false); }},
        {"common9/radio_normal.png", 16, 16, [](cairo_t* cr) { radio(cr, kDim, false); }},
        {"common9/radio_hover.png", 16, 16, [](cairo_t* cr) { radio(cr, kWhite, false); }},
        {"common9/radio_selected.png", 16, 16, [](cairo_t* cr) { radio(cr, kYellow, true); }},
        {"common9/checkbox_normal.png", 16, 16, [](cairo_t* cr) { checkbox(cr, false); }},
        {"common9/checkbox_checked.png", 16, 16, [](cairo_t* cr) { checkbox(cr, true); }},
        {"common9/edit_normal.png", 32, 32, [](cairo_t* cr) { editBox(cr, argb(0xFF545556)); }},
        {"common9/edit_focus.png", 32, 32, [](cairo_t* cr) { editBox(cr, kYellow); }},
    };
    // The big button's radius of 28 is half its height of 56, giving a full pill; the dialog
    // buttons use a radius of 6.
    addButtonStates(images, "btn_yellow_", 280, 56, 28,
                    {kYellow, kYellowHover, kYellowPushed, kYellowDisabled});
    addButtonStates(images, "common9/btn_sure_", 108, 32, 6,
                    {kYellow, kYellowHover, kYellowPushed, kYellowDisabled});
    addButtonStates(images, "common9/btn_cancel_", 108, 32, 6,
                    {kGrey, kGreyHover, kGreyPushed, kGreyDisabled});
    // Files are numbered 1 to 12 while loadingFrame takes 0 to 11, hence frame − 1. loading/1.png
    // therefore has its brightest spoke pointing up.
    for (int frame = 1; frame <= 12; ++frame) {
        images.push_back({"loading/" + std::to_string(frame) + ".png", 48, 48,
                          [frame](cairo_t* cr) { loadingFrame(cr, frame - 1); }});
    }
    return images;
}

}  // namespace skin::painter
