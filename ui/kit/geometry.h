#pragma once
// Plain geometry of the kit, in device pixels (already DPI-scaled).

#include <algorithm>

namespace ui::kit {

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect intersected(const Rect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    // Shrinks by the four edges of `edges` (an inset or a padding).
    Rect deflated(const Rect& edges) const {
        return {left + edges.left, top + edges.top, right - edges.right, bottom - edges.bottom};
    }
    bool operator==(const Rect&) const = default;
};

// The largest side of a window, a control or a drawing surface: more than any screen shows (8K), so a
// layout or an image cannot make the kit allocate beyond what is ever seen.
constexpr int kMaxSurfaceSide = 8192;

// ARGB, alpha in the top byte (the skin's "#AARRGGBB").
using Color = unsigned int;

}  // namespace ui::kit
