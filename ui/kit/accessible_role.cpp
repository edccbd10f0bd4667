/*
 * Derives a screen reader's role and name for a control from its type and texts. A control that
 * reads as one text becomes a label whose name joins the markup-free texts of every shown label
 * beneath it. Labels inside such a control get no role of their own, so their text is heard once,
 * as part of the sentence.
 */
#include "ui/kit/accessible_role.h"

#include "ui/kit/button.h"
#include "ui/kit/container.h"
#include "ui/kit/edit.h"
#include "ui/kit/markup.h"
#include "ui/kit/progress.h"

namespace ui::kit {

namespace {

// The layout above `control` that reads its texts as one, if any.
const Control* oneTextAncestor(const Control& control) {
    for (const Control* up = control.parent(); up; up = up->parent()) {
        if (up->readsAsOneText())
            return up;
    }
    return nullptr;
}

void collectTexts(const Control& control, std::string& out) {
    // A hidden control adds nothing, and neither do any of the controls under it.
    if (!control.isShownInWindow())
        return;
    // Link buttons inside the sentence are part of it (and readable on their own as well).
    if (dynamic_cast<const Label*>(&control))
        out += stripMarkup(control.displayText());
    if (auto* container = dynamic_cast<const Container*>(&control)) {
        for (size_t i = 0; i < container->count(); ++i)
            collectTexts(*container->itemAt(i), out);
    }
}

}  // namespace

AccessibleRole accessibleRole(const Control& control) {
    if (control.readsAsOneText())
        return AccessibleRole::Label;
    if (auto* option = dynamic_cast<const Option*>(&control))
        return option->group().empty() ? AccessibleRole::ToggleButton : AccessibleRole::RadioButton;
    if (dynamic_cast<const Button*>(&control))
        return AccessibleRole::PushButton;
    if (dynamic_cast<const Edit*>(&control))
        return AccessibleRole::None;
    if (dynamic_cast<const Progress*>(&control))
        return AccessibleRole::ProgressBar;
    if (dynamic_cast<const Label*>(&control))
        return control.text().empty() || oneTextAncestor(control) ? AccessibleRole::None
                                                                  : AccessibleRole::Label;
    return AccessibleRole::None;
}

std::string accessibleName(const Control& control) {
    // An explicit override wins over every other source of the name.
    std::string text = control.accessibleNameOverride();
    if (!text.empty())
        return text;
    if (control.readsAsOneText()) {
        collectTexts(control, text);
        return text;
    }
    text = stripMarkup(control.displayText());
    if (text.empty())
        text = control.displayToolTip();
    if (text.empty())
        text = control.name();
    return text;
}

}  // namespace ui::kit
