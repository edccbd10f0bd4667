#pragma once
// The buttons a message box adds to its button row: the look its ButtonSpec asks for, and its action.

#include <functional>

#include "ui/boxes/message_box.h"
#include "ui/kit/button.h"

namespace msg {

class CSelectionUI : public ui::kit::Button {
  public:
    explicit CSelectionUI(const ButtonSpec& spec, std::string className = "Selection");

    const std::function<void()>& action() const { return action_; }

  private:
    std::function<void()> action_;
};

// The same button for the remote-button operation.
class CSelectionUIRemote : public CSelectionUI {
  public:
    explicit CSelectionUIRemote(const ButtonSpec& spec) : CSelectionUI(spec, "SelectionRemote") {}
};

}  // namespace msg
