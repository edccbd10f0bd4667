/*
 * A Label that paints, as its status image, the share of its rectangle that value covers between
 * min and max. The share is filled with the fore colour and then overlaid with the fore image,
 * either stretched over it or clipped to it. Attributes feed setRange and setValue, which keep the
 * value within range.
 */
#include "ui/kit/progress.h"

#include "ui/kit/attribute_values.h"
#include "ui/kit/image_string.h"
#include "ui/kit/painter.h"

namespace ui::kit {

Progress::Progress() : Label("Progress") {
    setAlign(HAlign::Center, VAlign::Center);
}

bool Progress::setAttribute(std::string_view name, std::string_view value) {
    if (name == "min") {
        // "min" and "max" each reuse the other's current value, so their order counts: min 150
        // arriving while max is 100 raises max to 150.
        setRange(parseInt(value), max_);
    } else if (name == "max") {
        setRange(min_, parseInt(value));
    } else if (name == "value") {
        setValue(parseInt(value));
    } else if (name == "hor") {
        horizontal_ = parseBool(value);
    } else if (name == "isstretchfore") {
        stretchFore_ = parseBool(value);
    } else if (name == "foreimage") {
        foreImage_ = value;
    } else if (name == "forecolor") {
        foreColor_ = parseColor(value).value_or(0);
    } else {
        return Label::setAttribute(name, value);
    }
    return true;
}

void Progress::setValue(int value) {
    // The value is clamped before the comparison, so setting an out-of-range value that clamps to
    // the current one causes no repaint.
    value = std::clamp(value, min_, max_);
    if (value_ == value)
        return;
    value_ = value;
    invalidate();
}

void Progress::setRange(int min, int max) {
    min_ = min;
    // A max below min is raised to min, which leaves an empty range that paints no bar.
    max_ = std::max(min, max);
    value_ = std::clamp(value_, min_, max_);
    invalidate();
}

void Progress::paintStatusImage(Painter& painter) {
    if (max_ <= min_)
        return;
    double fraction = static_cast<double>(value_ - min_) / (max_ - min_);
    Rect part = rect_;
    if (horizontal_) {
        // Horizontal bars grow from the left and vertical bars grow from the bottom. A width of
        // 200 at value 25 of 0..100 gives part.right = left + 50.
        part.right = rect_.left + static_cast<int>(rect_.width() * fraction);
    } else {
        part.top = rect_.bottom - static_cast<int>(rect_.height() * fraction);
    }
    if (part.isEmpty())
        return;
    painter.fillRect(part, foreColor_);
    if (foreImage_.empty())
        return;
    if (stretchFore_) {
        painter.drawImage(foreImage_, part);
        return;
    }
    // When not stretched, the image is laid over the whole bar and clipped to the filled part, so
    // it stays fixed and is revealed as the value grows.
    painter.pushClip(part);
    painter.drawImage(foreImage_, rect_);
    painter.popClip();
}

}  // namespace ui::kit
