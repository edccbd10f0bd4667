// A kit window for the screen-reader tests: the layout file named on the command line, shown and
// activated. "step" advances the progress bar "bar" by 25, renames "status" and shows or hides "extra";
// "quit" ends the program.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "app/runtime/dispatcher_executor.h"
#include "ui/kit/progress.h"
#include "ui/kit/window.h"

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(nullptr, nullptr))
        return 2;
    startWindowThreadServices();
    ui::kit::Window window;
    window.loadLayoutOrExit(argv[1]);
    int steps = 0;
    window.setNotifyHandler([&](const ui::kit::Notification& n) {
        if (n.type != "click")
            return false;
        if (n.senderName == "step") {
            ++steps;
            window.find<ui::kit::Progress>("bar")->setValue(steps * 25);
            window.findControl("status")->setText("Step " + std::to_string(steps));
            ui::kit::Control* extra = window.findControl("extra");
            extra->setVisible(!extra->isVisible());
        } else if (n.senderName == "quit") {
            gtk_main_quit();
        }
        return true;
    });
    window.setCloseRequestHandler([] {
        gtk_main_quit();
        return true;
    });
    if (!window.create())
        return 3;
    window.centre();
    window.show(true);
    std::puts("shown");
    std::fflush(stdout);
    gtk_main();
    return 0;
}
