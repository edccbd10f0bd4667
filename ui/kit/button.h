#pragma once
// Button (state images, "click" on release over it) and Option (a button that stays selected, alone in
// its group, with "selectchanged").

#include "ui/kit/label.h"

namespace ui::kit {

class Button : public Label {
  public:
    explicit Button(std::string className = "Button");

    bool setAttribute(std::string_view name, std::string_view value) override;
    void event(const Event& e) override;
    bool blocksCaptionDrag() const override { return true; }
    bool takesFocus() const override { return true; }
    bool keyActivate() override;

    void setNormalImage(const std::string& image) { normalImage_ = image, invalidate(); }
    void setHotImage(const std::string& image) { hotImage_ = image, invalidate(); }
    void setPushedImage(const std::string& image) { pushedImage_ = image, invalidate(); }
    void setDisabledImage(const std::string& image) { disabledImage_ = image, invalidate(); }

  protected:
    void paintStatusImage(Painter& painter) override;
    void paintBorder(Painter& painter) override;
    Color stateTextColor() const override;
    // A released click over the button: notifies "click".
    virtual void activate();

    std::string normalImage_;
    std::string hotImage_;
    std::string pushedImage_;
    std::string disabledImage_;
    std::string focusedImage_;
    std::string foreImage_;
    std::string hotForeImage_;
    Color hotBkColor_ = 0;
    Color pushedBkColor_ = 0;
    Color hotTextColor_ = 0;
    Color pushedTextColor_ = 0;
};

class Option : public Button {
  public:
    Option();

    bool setAttribute(std::string_view name, std::string_view value) override;
    const std::string& group() const { return group_; }
    bool isSelected() const { return selected_; }
    // Selects or clears; a selected option of a group clears the others. `notifyChange` sends
    // "selectchanged" for each option whose state changed.
    void select(bool selected, bool notifyChange = true);

  protected:
    void paintStatusImage(Painter& painter) override;
    Color stateTextColor() const override;
    void activate() override;

  private:
    std::string group_;
    bool selected_ = false;
    std::string selectedImage_;
    std::string selectedHotImage_;
    std::string selectedPushedImage_;
    std::string selectedForeImage_;
    Color selectedBkColor_ = 0;
    Color selectedTextColor_ = 0;
};

}  // namespace ui::kit
