#pragma once
// The skin's image strings: a bare file name ("bg.png") or an attribute list
// "file='x.png' source='l,t,r,b' corner='l,t,r,b' dest='l,t,r,b' fade='255' hole='false' scale='false'".
//
// Not-to-be-scaled marking: `scale='false'` in the image string keeps the image at its own pixel size
// under DPI scaling (no "enlarge200/" lookup, no resampling, source and corner taken as written). Absolute
// paths ("/...") are never scaled either.

#include <optional>
#include <string>

#include "ui/kit/geometry.h"

namespace ui::kit {

struct ImageSpec {
    std::string file;
    std::optional<Rect> source;  // image pixels at scale 1.0
    Rect corner;                 // nine-slice edges, image pixels at scale 1.0
    std::optional<Rect> dest;    // relative to the control, layout units
    int fade = 255;
    bool hole = false;  // nine-slice without its centre
    bool xtiled = false;
    bool ytiled = false;
    bool dpiScaled = true;
};

// Empty text (or an empty file) gives nullopt.
std::optional<ImageSpec> parseImageString(const std::string& text);

}  // namespace ui::kit
