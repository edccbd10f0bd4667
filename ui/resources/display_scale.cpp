#include "ui/resources/display_scale.h"

#include "utility/usystem.h"

namespace ui::resources {

DisplayScale decideDisplayScale(int screenHeight, int dpi) {
    DisplayScale scale;
    scale.factor = static_cast<float>(utility::usystem::displayScaleFor(screenHeight, dpi));
    if (scale.scaling()) {
        scale.fontOffset = scale.factor >= 2.0f ? 6 : 3;
    }
    return scale;
}

}  // namespace ui::resources
