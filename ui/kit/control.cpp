/*
 * Implements the base control: geometry, state flags, texts, background and border, and the layout
 * attribute parser. Setters that change size, visibility or floating go through needParentUpdate,
 * which repaints the old rectangle and asks the window to repaint once the next layout has placed
 * the control. Setters that only change looks call invalidate. Every use of the window is guarded
 * by a null check, so a detached control keeps its values and does nothing else. setAttribute only
 * stores values, and paint runs five overridable steps in a fixed order.
 */
#include "ui/kit/control.h"

#include "base/log/log.h"
#include "ui/kit/attribute_values.h"
#include "ui/kit/container.h"
#include "ui/kit/painter.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

// Keeps a side within 0..kMaxSurfaceSide: -5 becomes 0 and 10000 becomes 8192.
int clampExtent(int value) {
    return std::clamp(value, 0, kMaxSurfaceSide);
}

// A width or height attribute: scaled, then kept within the limit above.
int extentAttribute(std::string_view value) {
    // Clamping after scaling bounds the device-pixel result: with a factor of 2, "5000" gives
    // 10000 and then 8192.
    return clampExtent(scaled(parseInt(value)));
}

}  // namespace

Control::Control(std::string className) : className_(std::move(className)) {}

Control::~Control() {
    // Tells the window that this control is going away while the pointer is still valid.
    if (window_)
        window_->forgetControl(this);
}

void Control::attach(Window* window, Container* parent) {
    // Moving to another window first makes the old one forget this control, and a null window
    // counts as another window. Re-attaching to the same window keeps its entry.
    if (window_ && window_ != window)
        window_->forgetControl(this);
    window_ = window;
    parent_ = parent;
}

void Control::setRect(const Rect& rect) {
    // The old rectangle is kept so that both where the control was and where it now is get
    // repainted.
    Rect old = rect_;
    rect_ = rect;
    // An inverted rectangle collapses to zero width or height: left 10 and right 5 becomes left 10
    // and right 10.
    if (rect_.right < rect_.left)
        rect_.right = rect_.left;
    if (rect_.bottom < rect_.top)
        rect_.bottom = rect_.top;
    // The comparison runs after the collapse, so an unchanged result repaints nothing. A detached
    // control only stores the value.
    if (window_ && rect_ != old) {
        window_->invalidate(old);
        window_->invalidate(rect_);
    }
}

void Control::setFloat(bool value) {
    float_ = value;
    needParentUpdate();
}

// Only the size is clamped; the position may be negative or lie beyond the parent.
void Control::setFloatRect(const Rect& relative) {
    float_ = true;
    floatPosition_ = {relative.left, relative.top};
    fixed_ = {clampExtent(relative.width()), clampExtent(relative.height())};
    needParentUpdate();
}

void Control::setFixedWidth(int width) {
    fixed_.width = clampExtent(width);
    needParentUpdate();
}

void Control::setFixedHeight(int height) {
    fixed_.height = clampExtent(height);
    needParentUpdate();
}

void Control::setPadding(const Rect& padding) {
    padding_ = padding;
    needParentUpdate();
}

// The base ignores the available space and asks for its fixed size, where a zero side means fill.
Size Control::estimateSize(Size) const {
    return fixed_;
}

void Control::setVisible(bool visible) {
    // Repeated calls with the same value do no layout work.
    if (visible_ == visible)
        return;
    visible_ = visible;
    // The window hears of the hide before the layout update is requested.
    if (!visible && window_)
        window_->controlHidden(this);
    needParentUpdate();
}

bool Control::isShownInWindow() const {
    // Walks up through the parents: the first hidden ancestor makes the answer false, and a
    // control without a parent depends on itself alone.
    for (const Control* c = this; c; c = c->parent()) {
        if (!c->isVisible())
            return false;
    }
    return true;
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Clearing hover and press keeps a disabled control from painting as hovered or pressed, and
    // it starts clean when re-enabled. Focus is left as it is.
    if (!enabled) {
        hot_ = false;
        pushed_ = false;
    }
    invalidate();
}

void Control::setText(const std::string& text) {
    if (text_ == text)
        return;
    text_ = text;
    invalidate();
}

std::string Control::displayText() const {
    return resolveSkinText(text_);
}

std::string Control::accessibleNameOverride() const {
    return resolveSkinText(accessibleName_);
}

std::string Control::displayToolTip() const {
    std::string tip = resolveSkinText(toolTip_);
    // Each "<n>" becomes one newline. Searching again from the same index works because a newline
    // cannot start another match, so "a<n>b<n>" gives "a\nb\n".
    for (size_t at = tip.find("<n>"); at != std::string::npos; at = tip.find("<n>", at))
        tip.replace(at, 3, "\n");
    return tip;
}

void Control::setBkColor(Color color) {
    bkColor_ = color;
    invalidate();
}

void Control::setBkImage(const std::string& imageString) {
    bkImage_ = imageString;
    invalidate();
}

// Stores values only, with no repaint or layout, so it suits building a control before it is
// attached. It returns true for every handled name, including the ignored ones.
bool Control::setAttribute(std::string_view name, std::string_view value) {
    if (name == "name") {
        name_ = value;
    } else if (name == "pos") {
        // "pos" is scaled and then gives the float position and a clamped size. Unlike
        // setFloatRect, it leaves the float flag alone.
        Rect r = scaledRect(parseRect(value));
        floatPosition_ = {r.left, r.top};
        fixed_ = {clampExtent(r.width()), clampExtent(r.height())};
    } else if (name == "float") {
        float_ = parseBool(value);
    } else if (name == "width") {
        fixed_.width = extentAttribute(value);
    } else if (name == "height") {
        fixed_.height = extentAttribute(value);
    } else if (name == "minwidth") {
        min_.width = extentAttribute(value);
    } else if (name == "minheight") {
        min_.height = extentAttribute(value);
    } else if (name == "maxwidth") {
        max_.width = extentAttribute(value);
    } else if (name == "maxheight") {
        max_.height = extentAttribute(value);
    } else if (name == "padding") {
        padding_ = scaledRect(parseRect(value));
    } else if (name == "visible") {
        visible_ = parseBool(value);
    } else if (name == "enabled") {
        enabled_ = parseBool(value);
    } else if (name == "mouse") {
        mouseEnabled_ = parseBool(value);
    } else if (name == "text") {
        text_ = value;
    } else if (name == "tooltip") {
        toolTip_ = value;
    } else if (name == "userdata") {
        userData_ = value;
    } else if (name == "accessiblename") {
        accessibleName_ = value;
    } else if (name == "accessibletext") {
        readAsOneText_ = parseBool(value);
    } else if (name == "bkcolor" || name == "bkcolor1") {
        // A colour that fails to parse becomes 0.
        bkColor_ = parseColor(value).value_or(0);
    } else if (name == "bkcolorIndex") {
        // Missing or unreadable index text is read as -1 before the lookup.
        bkColor_ = colorAtIndex(parseInt(value, -1));
    } else if (name == "bkimage") {
        bkImage_ = value;
    } else if (name == "bordercolor") {
        borderColor_ = parseColor(value).value_or(0);
    } else if (name == "bordersize") {
        // Border width is capped at 64 device pixels after scaling.
        borderSize_ = std::clamp(scaled(parseInt(value)), 0, 64);
    } else if (name == "borderround") {
        // Only the width of the parsed size is used, as the corner radius.
        borderRound_ = clampExtent(scaled(parseSize(value).width));
    } else if (name == "cursor") {
        // Only the exact value "hand" turns the hand cursor on; any other value turns it off.
        handCursor_ = value == "hand";
    } else if (name == "keyboard" || name == "menu" || name == "shortcut" || name == "class") {
        // Accepted and without effect in this kit.
    } else {
        return false;
    }
    return true;
}

// Later steps draw over earlier ones, so the border lies on top of the text and images.
void Control::paint(Painter& painter) {
    paintBkColor(painter);
    paintBkImage(painter);
    paintStatusImage(painter);
    paintText(painter);
    paintBorder(painter);
}

void Control::paintBkColor(Painter& painter) {
    painter.fillRect(rect_, bkColor_, borderRound_);
}

void Control::paintBkImage(Painter& painter) {
    if (!bkImage_.empty())
        painter.drawImage(bkImage_, rect_);
}

// Empty in the base; subclasses with state images or text override these.
void Control::paintStatusImage(Painter&) {}
void Control::paintText(Painter&) {}

void Control::paintBorder(Painter& painter) {
    painter.strokeRect(rect_, borderSize_, borderColor_, borderRound_);
}

// Mouse and focus events only update flags, each of which repaints on change; other event types
// are left to subclasses.
void Control::event(const Event& e) {
    switch (e.type) {
        case EventType::MouseEnter:
            setHot(true);
            break;
        case EventType::MouseLeave:
            setHot(false);
            break;
        case EventType::SetFocus:
            setFocused(true);
            break;
        case EventType::KillFocus:
            setFocused(false);
            break;
        default:
            break;
    }
}

Control* Control::hitTest(Point p) {
    // Hidden or mouse-disabled controls never take the hit. The base has no children, so it
    // returns itself.
    if (!visible_ || !mouseEnabled_ || !rect_.contains(p))
        return nullptr;
    return this;
}

void Control::notify(const std::string& type) {
    if (window_)
        window_->sendNotify(this, type);
}

void Control::invalidate() {
    if (window_)
        window_->invalidate(rect_);
}

// False when detached, and no timer is started.
bool Control::setTimer(int id, unsigned elapseMs) {
    return window_ && window_->setTimer(this, id, elapseMs);
}

void Control::killTimer(int id) {
    if (window_)
        window_->killTimer(this, id);
}

// The three state setters repaint only on an actual change.
void Control::setHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    invalidate();
}

void Control::setPushed(bool pushed) {
    if (pushed_ == pushed)
        return;
    pushed_ = pushed;
    invalidate();
}

void Control::setFocused(bool focused) {
    if (focused_ == focused)
        return;
    focused_ = focused;
    invalidate();
}

// A detached control skips both steps. The repaint now clears where the control was drawn, and
// repaintAfterLayout covers where it lands.
void Control::needParentUpdate() {
    if (!window_)
        return;
    invalidate();
    window_->repaintAfterLayout(this);
}

}  // namespace ui::kit
