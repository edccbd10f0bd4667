#pragma once
// How much the skin grows on a dense screen: the factor of the platform layer plus the font offset that
// goes with it.

namespace ui::resources {

struct DisplayScale {
    float factor = 1.0f;  // 1.0, 1.5 or 2.0
    int fontOffset = 0;   // font id n is drawn as n + fontOffset
    bool scaling() const { return factor > 1.0f; }
};

// `dpi` is 0 when the system offers no per-monitor value.
DisplayScale decideDisplayScale(int screenHeight, int dpi);

// The font offset that goes with a factor the platform layer decided (1.0, 1.5 or 2.0).
DisplayScale displayScaleForFactor(double factor);

}  // namespace ui::resources
