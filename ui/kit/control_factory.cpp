/*
 * Maps class names to new controls. Registered factories are tried first, in registration order,
 * and then the kit's own fixed list. The first non-null result wins, so a factory can take over a
 * kit class name.
 */
#include "ui/kit/control_factory.h"

#include <vector>

#include "ui/kit/button.h"
#include "ui/kit/container.h"
#include "ui/kit/edit.h"
#include "ui/kit/label.h"
#include "ui/kit/progress.h"

namespace ui::kit {
namespace {

std::vector<ControlFactory>& factories() {
    // A function-local static is built on first use, so registering from any static initialiser
    // finds the list ready.
    static std::vector<ControlFactory> list;
    return list;
}

std::unique_ptr<Control> createKitControl(std::string_view name) {
    if (name == "Control")
        return std::make_unique<Control>();
    if (name == "Container")
        return std::make_unique<Container>();
    if (name == "VerticalLayout")
        return std::make_unique<VerticalLayout>();
    if (name == "HorizontalLayout")
        return std::make_unique<HorizontalLayout>();
    if (name == "TabLayout")
        return std::make_unique<TabLayout>();
    if (name == "Label")
        return std::make_unique<Label>();
    if (name == "Text")
        return std::make_unique<Text>();
    if (name == "Button")
        return std::make_unique<Button>();
    if (name == "Option")
        return std::make_unique<Option>();
    if (name == "Edit")
        return std::make_unique<Edit>();
    // RichEdit is an Edit that reports its class name as "RichEdit".
    if (name == "RichEdit")
        return std::make_unique<Edit>("RichEdit");
    if (name == "Progress")
        return std::make_unique<Progress>();
    return nullptr;
}

}  // namespace

void registerControlFactory(ControlFactory factory) {
    // An empty function is ignored, so createControl never calls one.
    if (factory)
        factories().push_back(std::move(factory));
}

std::unique_ptr<Control> createControl(std::string_view className) {
    for (const auto& factory : factories()) {
        if (auto control = factory(className))
            return control;
    }
    return createKitControl(className);
}

}  // namespace ui::kit
