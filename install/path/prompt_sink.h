#pragma once
// The boxes the install-folder rules ask the window layer to show.

#include <string>

namespace install {

class IPromptSink {
  public:
    virtual ~IPromptSink() = default;
    // A box with one button.
    virtual void showMessage(const std::string& text, const std::string& title,
                             const std::string& button) = 0;
    // A box with an accept and a decline button; true when the user accepted.
    virtual bool askChoice(const std::string& text, const std::string& title, const std::string& accept,
                           const std::string& decline) = 0;
};

}  // namespace install
