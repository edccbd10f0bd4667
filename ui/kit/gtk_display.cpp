/*
 * Initialises GTK at most once and caches whether it succeeded; theme loading is skipped when
 * there is no display.
 */
#include "ui/kit/gtk_display.h"

#include <gtk/gtk.h>

namespace ui::kit {

bool ensureGtk() {
    static const bool ready = gtk_init_check(nullptr, nullptr);
    return ready;
}

void loadToolkitTheme() {
    if (ensureGtk())
        gtk_settings_get_default();
}

}  // namespace ui::kit
