#pragma once
// Control classes by name: the kit's own and those of registered factories (custom controls).

#include <functional>
#include <memory>
#include <string_view>

#include "ui/kit/control.h"

namespace ui::kit {

// Returns a new control for a class name it knows (exact, case-sensitive), else null.
using ControlFactory = std::function<std::unique_ptr<Control>(std::string_view className)>;

// Factories are asked first, in the order registered; the kit's own classes come after them.
void registerControlFactory(ControlFactory factory);

// A control of the class, or null when neither a factory nor the kit knows it.
std::unique_ptr<Control> createControl(std::string_view className);

}  // namespace ui::kit
