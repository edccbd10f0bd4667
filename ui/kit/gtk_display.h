#pragma once
// GTK start-up for the kit's screen parts: initialises GTK once; false when there is no display.

namespace ui::kit {

bool ensureGtk();
// Loads GTK's theme now rather than with the first window, so that start-up can do it while it waits for
// other work (nothing without a display).
void loadToolkitTheme();

}  // namespace ui::kit
