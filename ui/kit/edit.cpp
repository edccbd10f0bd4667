/*
 * Implements the edit field on top of Label. Text and enabled changes are pushed to the window's
 * native entry, while typed text comes back through takeTypedText, which bypasses that push.
 * Status images are chosen from disabled, focused, hot and normal. Text is painted only when the
 * window has no native entries.
 */
#include "ui/kit/edit.h"

#include "ui/kit/attribute_values.h"
#include "ui/kit/container.h"
#include "ui/kit/painter.h"
#include "ui/kit/window.h"

namespace ui::kit {

Edit::Edit(std::string className) : Label(std::move(className)) {}

bool Edit::setAttribute(std::string_view name, std::string_view value) {
    if (name == "readonly") {
        readOnly_ = parseBool(value);
    } else if (name == "password") {
        password_ = parseBool(value);
    } else if (name == "maxchar") {
        // Unreadable text gives 255, and the result stays within 1..65535, so "0" becomes 1.
        maxChars_ = std::clamp(parseInt(value, 255), 1, 65535);
    } else if (name == "tipvalue" || name == "prompttext") {
        placeholder_ = value;
    } else if (name == "nativebkcolor") {
        nativeBkColor_ = parseColor(value).value_or(0);
    } else if (name == "normalimage") {
        normalImage_ = value;
    } else if (name == "hotimage") {
        hotImage_ = value;
    } else if (name == "focusedimage") {
        focusedImage_ = value;
    } else if (name == "disabledimage") {
        disabledImage_ = value;
    } else if (name == "wantreturn" || name == "wanttab" || name == "rich" || name == "autohscroll" ||
               name == "autovscroll" || name == "tipvaluecolor" || name == "numberonly" ||
               name == "lowercase" || name == "uppercase") {
        // Accepted without effect: the native entry decides these.
    } else {
        return Label::setAttribute(name, value);
    }
    return true;
}

void Edit::setText(const std::string& text) {
    // The window is told after the stored text has changed, so the native entry can show it.
    Label::setText(text);
    if (window())
        window()->nativeEditChanged(this);
}

void Edit::setEnabled(bool enabled) {
    Label::setEnabled(enabled);
    if (window())
        window()->nativeEditChanged(this);
}

Edit::~Edit() {
    // Runs before Control's destructor, while window() is still set.
    if (window())
        window()->nativeEditGone(this);
}

void Edit::takeTypedText(const std::string& text) {
    // Calls Label::setText rather than setText, so the text is not pushed back to the entry.
    // "textchanged" fires only on a real change.
    if (text == this->text())
        return;
    Label::setText(text);
    notify("textchanged");
}

void Edit::event(const Event& e) {
    // Read before Label::event clears the focus flag, so "killfocus" is sent only when the focus
    // was actually held.
    bool wasFocused = isFocused();
    Label::event(e);
    if (e.type == EventType::KillFocus && wasFocused)
        notify("killfocus");
}

void Edit::paintStatusImage(Painter& painter) {
    // Falls back step by step: a focused, hot edit without a focused image uses the hot image.
    const std::string* image = &normalImage_;
    if (!isEnabled() && !disabledImage_.empty()) {
        image = &disabledImage_;
    } else if (isFocused() && !focusedImage_.empty()) {
        image = &focusedImage_;
    } else if (isHot() && !hotImage_.empty()) {
        image = &hotImage_;
    }
    if (!image->empty())
        painter.drawImage(*image, rect_);
}

void Edit::paintText(Painter& painter) {
    // With native entries, the entry shows the text, and painting it here would show it twice.
    if (window() && window()->hasNativeEdits())
        return;
    std::string shown = text();
    // One '*' per byte of the stored text.
    if (password_)
        shown.assign(shown.size(), '*');
    painter.drawText(shown, rect_.deflated(textPadding()), textStyle());
}

}  // namespace ui::kit
