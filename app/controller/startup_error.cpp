/*
 * Shows the start-up failure box on its own GTK loop before the normal start-up has run. It falls
 * back to a standard-error line when there is no display or the box cannot be shown.
 */
#include "app/controller/startup_error.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "app/runtime/dispatcher_executor.h"
#include "ui/boxes/box_builders.h"
#include "ui/boxes/run_actions.h"
#include "ui/resources/skin_startup.h"

namespace controller {

void showStartupError() {
    if (!gdk_display_get_default()) {
        std::fputs("error1: error\n", stderr);
        return;
    }
    startWindowThreadServices();
    ui::resources::initSkinResources();
    msg::setQuitHook([](int) { gtk_main_quit(); });
    if (!msg::showOneButtonQuitBox(nullptr, "error1", "error", {"确定", [] { msg::endRun(0); }, true})) {
        std::fputs("error1: error\n", stderr);
        return;
    }
    gtk_main();
    msg::setQuitHook({});
}

}  // namespace controller
