#pragma once
// What a screen reader is told about a control: its role and its name.

#include <string>

namespace ui::kit {

class Control;

enum class AccessibleRole { None, PushButton, RadioButton, ToggleButton, Label, ProgressBar };

// None for controls a reader skips (layouts, plain images, and edits, whose native entries speak for
// themselves).
AccessibleRole accessibleRole(const Control& control);
// The shown text without markup, else the tool-tip, else the control's name.
std::string accessibleName(const Control& control);

}  // namespace ui::kit
