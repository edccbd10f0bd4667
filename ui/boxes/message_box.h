#pragma once
// The programming interface of a message box and the description of one of its buttons.

#include <functional>
#include <string>

namespace msg {

struct ButtonSpec {
    std::string label;
    // Run when the button is clicked, while the box is hidden but still exists; may be empty.
    std::function<void()> action;
    // Highlighted look (black text on the "sure" images); else the "cancel" look with white text.
    bool primary = false;
};

// Texts are the skin's markup ("<n>", "<c …>", "<b>"); text from outside goes through literalBoxText
// first (box_text.h).
class IMessageBox {
  public:
    virtual ~IMessageBox() = default;

    // A skin image for "msgiconimage"; empty hides the icon and widens the text to 340.
    virtual void setIcon(const std::string& imagePath) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Sets the text and grows the box by one line for each full line width the text measures.
    virtual void setText(const std::string& text) = 0;
    // Sets the text with the number of lines the caller knows it takes.
    virtual void setText(const std::string& text, int lineCount) = 0;
    // Run when the title bar's close button (or the window manager's close) leaves the box.
    virtual void setCloseAction(std::function<void()> action) = 0;
    // Buttons appear in the order they are added.
    virtual void addButton(const ButtonSpec& button) = 0;
    virtual void addRemoteButton(const ButtonSpec& button) = 0;
    // Shows the "no more prompt" option; `action` gets its state when the box is left.
    virtual void showNoMorePrompt(std::function<void(bool checked)> action) = 0;
    // Lays the link area over `linkText` where the box's text draws it and shows it; `action` runs on its
    // click, the box stays.
    virtual void setLink(const std::string& linkText, std::function<void()> action) = 0;
};

}  // namespace msg
