/*
 * Takes the factor from the platform layer, then pairs any factor above 1 with font offset 3, or 6
 * from 2.0 up.
 */
#include "ui/resources/display_scale.h"

#include "utility/usystem.h"

namespace ui::resources {

DisplayScale decideDisplayScale(int screenHeight, int dpi) {
    return displayScaleForFactor(utility::usystem::displayScaleFor(screenHeight, dpi));
}

DisplayScale displayScaleForFactor(double factor) {
    DisplayScale scale;
    scale.factor = static_cast<float>(factor);
    if (scale.scaling()) {
        scale.fontOffset = scale.factor >= 2.0f ? 6 : 3;
    }
    return scale;
}

}  // namespace ui::resources
