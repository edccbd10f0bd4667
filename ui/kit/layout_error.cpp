/*
 * Formats a layout error as one line. showLayoutErrorAndExit logs it, shows it in a modal GTK
 * error dialog, or prints it to stderr when GTK cannot start, and then exits with status 1.
 */
#include "ui/kit/layout_error.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "base/log/log.h"
#include "ui/kit/gtk_display.h"

namespace ui::kit {

std::string describeLayoutError(const LayoutError& error) {
    return "load resource errr. location:" + error.location + " msg:" + error.message;
}

void showLayoutErrorAndExit(const LayoutError& error) {
    std::string text = describeLayoutError(error);
    LOGP("%s", text.c_str());
    // Without a usable display, the text goes to stderr and no dialog is shown.
    if (!ensureGtk()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::exit(1);
    }
    // The text is passed as an argument to "%s", so a '%' in the location or message is not read
    // as a format directive.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                            "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "Duilib");
    gtk_window_set_icon_name(GTK_WINDOW(box), "dialog-error");
    // Blocks until the dialog is answered, then destroys it before exiting.
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    std::exit(1);
}

}  // namespace ui::kit
