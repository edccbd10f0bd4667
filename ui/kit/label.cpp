/*
 * Label keeps its text settings, taken from layout attributes or setters, and builds a TextStyle
 * from them on each call. That style is used to measure, locate spans and paint inside the control
 * rect minus textPadding_. With autocalcwidth set, estimateSize takes its width from the measured
 * one-line text, and changes to the text or font ask the parent to lay out again. Text is a Label
 * that starts top-left aligned and wrapped.
 */
#include "ui/kit/label.h"

#include "ui/kit/attribute_values.h"
#include "ui/kit/painter.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/window.h"

namespace ui::kit {

Label::Label(std::string className) : Control(std::move(className)) {}

bool Label::setAttribute(std::string_view name, std::string_view value) {
    if (name == "font") {
        // An unparsable id gives -1, the default font.
        font_ = parseInt(value, -1);
    } else if (name == "textcolor") {
        // A colour that does not parse is stored as 0, which every colour check here treats as
        // unset.
        textColor_ = parseColor(value).value_or(0);
    } else if (name == "disabledtextcolor") {
        disabledTextColor_ = parseColor(value).value_or(0);
    } else if (name == "textpadding") {
        textPadding_ = scaledRect(parseRect(value));
    } else if (name == "align") {
        // Substring tests, where later matches win. "right vcenter" gives Right, since "center"
        // inside "vcenter" first sets Center, and a vertical Center. "left" always beats "center".
        if (value.find("center") != std::string_view::npos)
            align_ = HAlign::Center;
        if (value.find("right") != std::string_view::npos)
            align_ = HAlign::Right;
        if (value.find("left") != std::string_view::npos)
            align_ = HAlign::Left;
        if (value.find("top") != std::string_view::npos)
            valign_ = VAlign::Top;
        if (value.find("bottom") != std::string_view::npos)
            valign_ = VAlign::Bottom;
        if (value.find("vcenter") != std::string_view::npos)
            valign_ = VAlign::Center;
    } else if (name == "valign") {
        // Only an exact "top" or "bottom" is honoured, and anything else centres.
        valign_ = value == "top" ? VAlign::Top : value == "bottom" ? VAlign::Bottom : VAlign::Center;
    } else if (name == "multiline" || name == "wordbreak") {
        multiline_ = parseBool(value);
    } else if (name == "endellipsis") {
        endEllipsis_ = parseBool(value);
    } else if (name == "showhtml") {
        showHtml_ = parseBool(value);
    } else if (name == "autocalcwidth") {
        autoWidth_ = parseBool(value);
    } else if (name == "singleline") {
        // The inverse of multiline/wordbreak, so whichever of these attributes comes last decides.
        multiline_ = !parseBool(value);
    } else {
        return Control::setAttribute(name, value);
    }
    return true;
}

Size Label::estimateSize(Size available) const {
    Size size = Control::estimateSize(available);
    // Text 80 wide with padding 5 and 5 gives 90, capped at kMaxSurfaceSide, then clamped between
    // the min and max widths.
    if (autoWidth_) {
        size.width =
            std::min(kMaxSurfaceSide, measureDisplayText().width + textPadding_.left + textPadding_.right);
        size.width = std::clamp(size.width, minSize().width, maxSize().width);
    }
    return size;
}

void Label::setText(const std::string& text) {
    // Setting the same text again neither updates the base nor re-lays out the parent.
    if (text == this->text())
        return;
    Control::setText(text);
    if (autoWidth_)
        needParentUpdate();
}

void Label::setFont(int id) {
    font_ = id;
    // The width follows the font only under autocalcwidth, but a repaint is needed either way.
    if (autoWidth_)
        needParentUpdate();
    invalidate();
}

void Label::setTextColor(Color color) {
    textColor_ = color;
    invalidate();
}

void Label::setShowHtml(bool markup) {
    showHtml_ = markup;
    invalidate();
}

void Label::setAlign(HAlign align, VAlign valign) {
    align_ = align;
    valign_ = valign;
    invalidate();
}

void Label::setMultiline(bool multiline) {
    multiline_ = multiline;
    invalidate();
}

Color Label::stateTextColor() const {
    // The disabled colour applies only when one is set, that is, nonzero.
    if (!isEnabled() && disabledTextColor_ != 0)
        return disabledTextColor_;
    return textColor_;
}

TextStyle Label::textStyle() const {
    TextStyle style;
    // Without a window, the default font is used and the font id is ignored.
    style.font = window() ? window()->fontFor(font_) : defaultFont();
    Color color = stateTextColor();
    // The fallback order is the state colour, then the window's default, then opaque black
    // 0xFF000000.
    if (color == 0 && window())
        color = window()->defaultTextColor();
    style.color = color == 0 ? 0xFF000000 : color;
    style.align = align_;
    style.valign = valign_;
    style.multiline = multiline_;
    style.endEllipsis = endEllipsis_;
    style.markup = showHtml_;
    return style;
}

Size Label::measureDisplayText() const {
    TextStyle style = textStyle();
    // Wrapping is forced off so that the auto width measures a single line.
    style.multiline = false;
    return measureText(displayText(), style);
}

Rect Label::displayTextSpanRect(std::string_view span) const {
    return textSpanRect(displayText(), rect_.deflated(textPadding_), textStyle(), span);
}

void Label::paintText(Painter& painter) {
    if (text().empty())
        return;
    painter.drawText(displayText(), rect_.deflated(textPadding_), textStyle());
}

// Set through the setters, which also invalidate the new control.
Text::Text() : Label("Text") {
    setAlign(HAlign::Left, VAlign::Top);
    setMultiline(true);
}

}  // namespace ui::kit
