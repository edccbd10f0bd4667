/*
 * Button adds state images, state colours, a focus ring and click handling to Label; Option adds a
 * selected state with its own images and colours, plus grouping. Presses and releases arrive
 * through event, which sets the pushed state and, on a left release over the rectangle, calls the
 * virtual activate. Button's activate notifies "click"; Option's first changes the selection.
 * Painting picks an image from the enabled, pushed, hot and focused states in that priority,
 * falling back to the normal image when the chosen one does not draw. Colour attributes that fail
 * to parse store 0, and 0 means no override throughout.
 */
#include "ui/kit/button.h"

#include "ui/kit/attribute_values.h"
#include "ui/kit/painter.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/window.h"

namespace ui::kit {

Button::Button(std::string className) : Label(std::move(className)) {
    setAlign(HAlign::Center, VAlign::Center);
}

// Unknown names go on to Label; true means the name was taken here. Image values are stored as
// given and are used only when painting.
bool Button::setAttribute(std::string_view name, std::string_view value) {
    if (name == "normalimage") {
        normalImage_ = value;
    } else if (name == "hotimage") {
        hotImage_ = value;
    } else if (name == "pushedimage") {
        pushedImage_ = value;
    } else if (name == "disabledimage") {
        disabledImage_ = value;
    } else if (name == "focusedimage") {
        focusedImage_ = value;
    } else if (name == "foreimage") {
        foreImage_ = value;
    } else if (name == "hotforeimage") {
        hotForeImage_ = value;
    } else if (name == "hotbkcolor") {
        hotBkColor_ = parseColor(value).value_or(0);
    } else if (name == "pushedbkcolor") {
        pushedBkColor_ = parseColor(value).value_or(0);
    } else if (name == "hottextcolor") {
        hotTextColor_ = parseColor(value).value_or(0);
    } else if (name == "pushedtextcolor") {
        pushedTextColor_ = parseColor(value).value_or(0);
    } else {
        return Label::setAttribute(name, value);
    }
    return true;
}

void Button::event(const Event& e) {
    // A disabled button never becomes pushed and never clicks; Label still handles every event.
    if (!isEnabled()) {
        Label::event(e);
        return;
    }
    switch (e.type) {
        case EventType::ButtonDown:
        // A double click counts as a press, so the second click of a pair still activates on
        // release.
        case EventType::DoubleClick:
            if (e.button == MouseButton::Left)
                setPushed(true);
            break;
        case EventType::ButtonUp:
            // A release counts only if the press started on this button; released outside the
            // rectangle, the press is cancelled without a click.
            if (e.button != MouseButton::Left || !isPushed())
                break;
            setPushed(false);
            if (rect_.contains(e.point))
                activate();
            break;
        case EventType::MouseLeave:
            // Leaving clears pushed, and nothing here sets it again on return, so a later release
            // sends no click.
            setPushed(false);
            Label::event(e);
            break;
        default:
            Label::event(e);
    }
}

void Button::activate() {
    notify("click");
}

// Clicks at once without passing through the pushed state; returns false, and does nothing, when
// disabled.
bool Button::keyActivate() {
    if (!isEnabled())
        return false;
    activate();
    return true;
}

void Button::paintBorder(Painter& painter) {
    Label::paintBorder(painter);
    // The ring is drawn only when the window says this button should show it.
    if (!window() || !window()->showsFocusRing(this))
        return;
    // Two bands, dark outside and white inside, so that one of them stands out against any button
    // colour and any background.
    constexpr Color kRingDark = 0xFF101010;
    constexpr Color kRingLight = 0xFFFFFFFF;
    // The band is at least 2 pixels. The inner ring is deflated by one band width, so the two sit
    // side by side: with a band of 2, the white ring starts 2 pixels in.
    const int band = std::max(2, scaled(2));
    painter.strokeRect(rect_, band, kRingDark, 0);
    painter.strokeRect(rect_.deflated({band, band, band, band}), band, kRingLight, 0);
}

Color Button::stateTextColor() const {
    // Pushed wins over hot; a colour of 0 falls through to the next state and finally to Label.
    if (isEnabled() && isPushed() && pushedTextColor_ != 0)
        return pushedTextColor_;
    if (isEnabled() && isHot() && hotTextColor_ != 0)
        return hotTextColor_;
    return Label::stateTextColor();
}

void Button::paintStatusImage(Painter& painter) {
    // Priority runs: disabled image; pushed image, else hot image; hot image; focused image; then
    // normal. The pushed and hot states also fill their background colour, which is 0 otherwise. A
    // disabled button keeps the normal image when no disabled image is set.
    const std::string* image = &normalImage_;
    Color fill = 0;
    if (!isEnabled()) {
        if (!disabledImage_.empty())
            image = &disabledImage_;
    } else if (isPushed()) {
        fill = pushedBkColor_;
        if (!pushedImage_.empty()) {
            image = &pushedImage_;
        } else if (!hotImage_.empty()) {
            image = &hotImage_;
        }
    } else if (isHot()) {
        fill = hotBkColor_;
        if (!hotImage_.empty())
            image = &hotImage_;
    } else if (isFocused() && !focusedImage_.empty()) {
        image = &focusedImage_;
    }
    painter.fillRect(rect_, fill);
    // When the chosen image fails to draw, the normal image is drawn instead; a failing normal
    // image is not tried twice.
    if (!image->empty() && !painter.drawImage(*image, rect_) && image != &normalImage_) {
        painter.drawImage(normalImage_, rect_);
    }
    // The foreground goes over the state image; the hot variant is used whenever the button is
    // hot, even when it is disabled.
    const std::string& fore = isHot() && !hotForeImage_.empty() ? hotForeImage_ : foreImage_;
    if (!fore.empty())
        painter.drawImage(fore, rect_);
}

Option::Option() : Button("Option") {}

bool Option::setAttribute(std::string_view name, std::string_view value) {
    if (name == "group") {
        group_ = value;
    } else if (name == "selected") {
        selected_ = parseBool(value);
    } else if (name == "selectedimage") {
        selectedImage_ = value;
    } else if (name == "selectedhotimage") {
        selectedHotImage_ = value;
    } else if (name == "selectedpushedimage") {
        selectedPushedImage_ = value;
    } else if (name == "selectedforeimage") {
        selectedForeImage_ = value;
    } else if (name == "selectedbkcolor") {
        selectedBkColor_ = parseColor(value).value_or(0);
    } else if (name == "selectedtextcolor") {
        selectedTextColor_ = parseColor(value).value_or(0);
    } else {
        return Button::setAttribute(name, value);
    }
    return true;
}

// Returning when nothing changes also ends the recursion: each other option of the group is
// cleared through select(false), and one already clear returns at once. Peers are found through
// the window, so an option without a window clears none. With notifyChange, each cleared peer
// sends its own "selectchanged" before this one does.
void Option::select(bool selected, bool notifyChange) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    invalidate();
    if (selected && !group_.empty() && window()) {
        for (Option* other : window()->optionGroup(group_)) {
            if (other != this)
                other->select(false, notifyChange);
        }
    }
    if (notifyChange)
        notify("selectchanged");
}

void Option::activate() {
    // A grouped option stays selected when clicked again (radio behaviour); a lone one toggles.
    if (group_.empty()) {
        select(!selected_);
    } else if (!selected_) {
        select(true);
    }
    // "click" goes out after the selection change and its "selectchanged".
    notify("click");
}

Color Option::stateTextColor() const {
    if (selected_ && selectedTextColor_ != 0)
        return selectedTextColor_;
    return Button::stateTextColor();
}

void Option::paintStatusImage(Painter& painter) {
    // An unselected option paints exactly like a button.
    if (!selected_) {
        Button::paintStatusImage(painter);
        return;
    }
    painter.fillRect(rect_, selectedBkColor_);
    const std::string* image = &selectedImage_;
    // Among the selected images, pushed beats hot, and both apply only while enabled; otherwise
    // the plain selected image is used.
    if (isEnabled() && isPushed() && !selectedPushedImage_.empty()) {
        image = &selectedPushedImage_;
    } else if (isEnabled() && isHot() && !selectedHotImage_.empty()) {
        image = &selectedHotImage_;
    }
    // With no selected image, or one that fails to draw, the button's state painting runs instead;
    // the selected foreground is drawn last in every case.
    if (image->empty() || !painter.drawImage(*image, rect_))
        Button::paintStatusImage(painter);
    if (!selectedForeImage_.empty())
        painter.drawImage(selectedForeImage_, rect_);
}

}  // namespace ui::kit
