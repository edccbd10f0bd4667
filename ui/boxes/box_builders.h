#pragma once
// The standard box variants. Each opens a modeless box owned by `owner` and returns at once; null when a
// box with the same text is already open (the request is dropped) or no window can be shown.
//
// Titles, texts and labels are the skin's markup: pass text from outside through literalBoxText.

#include <functional>
#include <string>
#include <vector>

#include "ui/boxes/message_box.h"
#include "ui/boxes/message_box_window.h"

namespace msg {

// Icon kinds 1-3: the notice icon; 4: the success icon; anything else: none ("").
std::string iconForKind(int kind);
inline constexpr int kNoticeIcon = 1;

MessageBoxWindow* showOneButtonBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                   const ButtonSpec& button);
MessageBoxWindow* showOneButtonNoticeBox(ui::kit::Window* owner, const std::string& title,
                                         const std::string& text, const ButtonSpec& button);
MessageBoxWindow* showTwoButtonBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                   const ButtonSpec& first, const ButtonSpec& second);
MessageBoxWindow* showTwoButtonNoticeBox(ui::kit::Window* owner, const std::string& title,
                                         const std::string& text, const ButtonSpec& first,
                                         const ButtonSpec& second, std::function<void()> closeAction);
// The close button ends the run (exit code 0).
MessageBoxWindow* showTwoButtonQuitBox(ui::kit::Window* owner, const std::string& title,
                                       const std::string& text, const ButtonSpec& first,
                                       const ButtonSpec& second);
MessageBoxWindow* showOneButtonQuitBox(ui::kit::Window* owner, const std::string& title,
                                       const std::string& text, const ButtonSpec& button);
// The extended layout with one or two buttons (more are ignored); `lineCount` > 1 sizes the box for that
// many lines. The caller may add a link to the returned box.
MessageBoxWindow* showExtendedBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                  const std::vector<ButtonSpec>& buttons,
                                  std::function<void()> closeAction = {}, int lineCount = 1);
// The licence reminder: "protocolBtn" over the text opens `licenceUrl`.
MessageBoxWindow* showLicenceBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                 const ButtonSpec& first, const ButtonSpec& second,
                                 const std::string& licenceUrl);

}  // namespace msg
