#pragma once
// What the program says when no display can be opened: the variables GTK looked at and their values.

#include <string>

// One line naming DISPLAY, WAYLAND_DISPLAY and GDK_BACKEND as found in the environment (values quoted,
// control characters shown as "?"), for standard error and the log.
std::string noDisplayMessage();
