/*
 * Reads monitor geometry, scale factors and screen resolution from GDK to feed displayScaleFor. It
 * also brings windows forward with GTK presentation, passing a Wayland activation token when one
 * is given.
 */
#include "utility/window_actions.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstdlib>

#include "base/log/log.h"

#include "utility/usystem.h"

namespace utility::usystem {
namespace {

constexpr double kDefaultDpi = 96.0;

GdkMonitor* primaryMonitor(GdkDisplay* display) {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // When no monitor is marked primary, the first one is used; with no monitors both give null
    // and the scale stays 1.0.
    return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

}  // namespace

double getDisplayScale(GtkWidget* window) {
    GdkDisplay* display = window ? gtk_widget_get_display(window) : gdk_display_get_default();
    if (!display)
        return 1.0;
    GdkMonitor* primary = primaryMonitor(display);
    if (!primary)
        return 1.0;
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(primary, &geometry);
    // Geometry is in logical pixels, so a 1080-high monitor at scale factor 2 counts as 2160.
    const int screenHeight = geometry.height * gdk_monitor_get_scale_factor(primary);

    GdkWindow* gdkWindow = window ? gtk_widget_get_window(window) : nullptr;
    // An unrealized window has no GdkWindow, so the primary monitor stands in.
    GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr;
    if (!monitor)
        monitor = primary;
    double resolution = gdk_screen_get_resolution(gdk_display_get_default_screen(display));
    // An unset resolution reads as zero or less; 96 keeps the ratio at 1.0 before the scale
    // factor.
    if (resolution <= 0)
        resolution = kDefaultDpi;
    return displayScaleFor(screenHeight, gdk_monitor_get_scale_factor(monitor) * resolution);
}

void bringToFront(GtkWindow* window, const std::string& activationToken) {
    if (!window)
        return;
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    // An unrealized window has no state, so neither branch below applies and it is presented.
    const GdkWindowState state = gdkWindow ? gdk_window_get_state(gdkWindow) : GdkWindowState{};
    if (state & GDK_WINDOW_STATE_ICONIFIED)
        gtk_window_deiconify(window);
    if (state & GDK_WINDOW_STATE_ABOVE) {
        gtk_widget_show(GTK_WIDGET(window));
        return;
    }
#ifdef GDK_WINDOWING_WAYLAND
    // Taken by the next focus request, which the presentation makes.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (!activationToken.empty() && GDK_IS_WAYLAND_DISPLAY(display)) {
        gdk_wayland_display_set_startup_notification_id(display, activationToken.c_str());
        // The token is a credential of the compositor's: its length only.
        LOGP("present with an activation token of %zu characters", activationToken.size());
    }
#endif
    gtk_window_present(window);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_keep_above(window, FALSE);
}

std::string takeActivationToken() {
    const char* given = std::getenv("XDG_ACTIVATION_TOKEN");
    std::string token = given ? given : "";
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    return token;
}

}  // namespace utility::usystem
