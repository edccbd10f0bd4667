#pragma once
// Helpers that work on GTK windows: the display scale of a window's screen and bringing a window to the
// front.

#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace utility::usystem {

// displayScaleFor (usystem.h) with the primary monitor's height in device pixels and the effective DPI of
// the window's monitor (its scale factor times the screen's font resolution). Without a window the
// primary monitor's DPI is used; without a display the scale is 1.0.
double getDisplayScale(GtkWidget* window);

// Restores a minimised window; a keep-above window is only shown; any other is presented and raised
// above the others for a moment (keep-above on, then off). On Wayland a window comes forward only with
// an activation token: `activationToken` (one a launcher gave, "" for none) goes with the presentation.
void bringToFront(GtkWindow* window, const std::string& activationToken = {});
// The token a launcher gave this process (XDG_ACTIVATION_TOKEN), removed from the environment so that
// nothing the process starts inherits it; called before any thread starts.
std::string takeActivationToken();

}  // namespace utility::usystem
