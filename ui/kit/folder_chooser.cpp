/*
 * Runs the GTK native folder chooser modally over the owner's toplevel, or without a parent when
 * there is none, and returns the chosen local path.
 */
#include "ui/kit/folder_chooser.h"

#include <gtk/gtk.h>

#include "base/log/log.h"
#include "ui/kit/gtk_display.h"
#include "ui/kit/native_window.h"
#include "ui/kit/window.h"

namespace ui::kit {

std::optional<std::string> chooseFolder(Window* owner, const std::string& title) {
    if (!ensureGtk())
        return std::nullopt;
    GtkWindow* parent = owner && owner->native() ? GTK_WINDOW(owner->native()->toplevel()) : nullptr;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    std::optional<std::string> folder;
    // Blocks until the dialog closes; any response other than accept leaves the result empty.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            folder = path;
            // The GTK string is copied into the result before it is freed.
            g_free(path);
        }
    }
    // The chooser reference is dropped only after the filename has been read.
    g_object_unref(chooser);
    LOGP("folder chosen: %s", folder ? folder->c_str() : "(none)");
    return folder;
}

}  // namespace ui::kit
