#pragma once
// Controls that show a text: Label (one line, vertically centred), Text (wrapped, top-left) and the base
// for buttons, edits and progress bars.

#include "ui/kit/control.h"
#include "ui/kit/text_style.h"

namespace ui::kit {

class Label : public Control {
  public:
    explicit Label(std::string className = "Label");

    bool setAttribute(std::string_view name, std::string_view value) override;
    Size estimateSize(Size available) const override;
    // A label sized by its text is laid out again.
    void setText(const std::string& text) override;

    // Font id as written in the layout (-1: the default font); drawn as id + the DPI font offset.
    int font() const { return font_; }
    void setFont(int id);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    const Rect& textPadding() const { return textPadding_; }
    void setShowHtml(bool markup);
    void setAlign(HAlign align, VAlign valign);
    void setMultiline(bool multiline);
    // The style the text is drawn with now (resolved font, state colour).
    TextStyle textStyle() const;
    // Pixel size of the shown text in this label's font, without wrapping.
    Size measureDisplayText() const;
    // Where `span` of the shown text is drawn, in window coordinates (empty when it is not shown).
    Rect displayTextSpanRect(std::string_view span) const;

  protected:
    void paintText(Painter& painter) override;
    // The text colour for the current state (disabled, hot, pushed, …).
    virtual Color stateTextColor() const;

    Color disabledTextColor_ = 0;

  private:
    int font_ = -1;
    Color textColor_ = 0;
    Rect textPadding_;
    HAlign align_ = HAlign::Left;
    VAlign valign_ = VAlign::Center;
    bool multiline_ = false;
    bool endEllipsis_ = false;
    bool showHtml_ = false;
    bool autoWidth_ = false;
};

class Text : public Label {
  public:
    Text();
    bool blocksCaptionDrag() const override { return true; }
};

}  // namespace ui::kit
