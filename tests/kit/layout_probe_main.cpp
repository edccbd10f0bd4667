// Loads one layout file (absolute path) the way a window does, and exits 0 when it loaded; a bad layout
// ends in the kit's error box and exit code 1.

#include <cstdio>

#include "ui/kit/window.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    ui::kit::Window window;
    window.loadLayoutOrExit(argv[1]);
    std::puts("loaded");
    return 0;
}
