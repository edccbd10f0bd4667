#pragma once
// The desktop's own folder chooser, modal to a window.

#include <optional>
#include <string>

namespace ui::kit {

class Window;

// The folder the user picked (absolute path), nullopt when cancelled or without a display.
std::optional<std::string> chooseFolder(Window* owner, const std::string& title);

}  // namespace ui::kit
