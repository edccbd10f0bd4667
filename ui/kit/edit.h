#pragma once
// Edit and RichEdit: a one-line text field. In a shown window a native entry sits over the rectangle and
// holds the typing; offscreen the text is painted like a label. Losing the focus notifies "killfocus",
// typing notifies "textchanged".

#include "ui/kit/label.h"

namespace ui::kit {

class Edit : public Label {
  public:
    explicit Edit(std::string className = "Edit");
    ~Edit() override;

    bool setAttribute(std::string_view name, std::string_view value) override;
    void setText(const std::string& text) override;
    void setEnabled(bool enabled) override;
    void event(const Event& e) override;
    bool blocksCaptionDrag() const override { return true; }
    bool takesFocus() const override { return true; }

    bool isReadOnly() const { return readOnly_; }
    bool isPassword() const { return password_; }
    int maxChars() const { return maxChars_; }
    const std::string& placeholder() const { return placeholder_; }
    Color nativeBkColor() const { return nativeBkColor_; }

    // The native entry reports what the user typed (no echo back to the entry).
    void takeTypedText(const std::string& text);

  protected:
    void paintStatusImage(Painter& painter) override;
    void paintText(Painter& painter) override;

  private:
    bool readOnly_ = false;
    bool password_ = false;
    int maxChars_ = 255;
    std::string placeholder_;
    Color nativeBkColor_ = 0;
    std::string normalImage_;
    std::string hotImage_;
    std::string focusedImage_;
    std::string disabledImage_;
};

}  // namespace ui::kit
