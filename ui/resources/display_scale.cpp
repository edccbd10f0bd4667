#include "ui/resources/display_scale.h"

namespace ui::resources {

DisplayScale decideDisplayScale(int screenHeight, int dpi) {
    DisplayScale scale;
    if (screenHeight < 1080) {
        return scale;
    }
    const float ratio = static_cast<float>(dpi) / 96.0f;
    if (ratio > 1.5f) {
        scale.factor = screenHeight < 1440 ? 1.5f : 2.0f;
    } else if (ratio > 1.0f) {
        scale.factor = 1.5f;
    }
    if (scale.scaling()) {
        scale.fontOffset = scale.factor >= 2.0f ? 6 : 3;
    }
    return scale;
}

}  // namespace ui::resources
