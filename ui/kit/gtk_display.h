#pragma once
// GTK start-up for the kit's screen parts: initialises GTK once; false when there is no display.

namespace ui::kit {

bool ensureGtk();

}  // namespace ui::kit
