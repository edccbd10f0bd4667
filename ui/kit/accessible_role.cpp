#include "ui/kit/accessible_role.h"

#include "ui/kit/button.h"
#include "ui/kit/edit.h"
#include "ui/kit/markup.h"
#include "ui/kit/progress.h"

namespace ui::kit {

AccessibleRole accessibleRole(const Control& control) {
    if (auto* option = dynamic_cast<const Option*>(&control))
        return option->group().empty() ? AccessibleRole::ToggleButton : AccessibleRole::RadioButton;
    if (dynamic_cast<const Button*>(&control))
        return AccessibleRole::PushButton;
    if (dynamic_cast<const Edit*>(&control))
        return AccessibleRole::None;
    if (dynamic_cast<const Progress*>(&control))
        return AccessibleRole::ProgressBar;
    if (dynamic_cast<const Label*>(&control))
        return control.text().empty() ? AccessibleRole::None : AccessibleRole::Label;
    return AccessibleRole::None;
}

std::string accessibleName(const Control& control) {
    std::string text = stripMarkup(control.displayText());
    if (text.empty())
        text = control.displayToolTip();
    if (text.empty())
        text = control.name();
    return text;
}

}  // namespace ui::kit
