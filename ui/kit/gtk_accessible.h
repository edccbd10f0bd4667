#pragma once
// The drawing area of a kit window, with an accessible (ATK) that lists the window's shown controls that
// have a role (accessible_role.h) as its children: name, role, states, place on screen and a "click"
// action, so that screen readers can read and work the window.

#include <gtk/gtk.h>

namespace ui::kit {

class Control;
class Window;

GtkWidget* newAccessibleArea(Window& window);
// Once a reader looked at the area: announces which controls came or went and what changed in their
// names, states (focus, enabled, shown, checked) and values since the last call.
void tellAccessibleChanges(GtkWidget* area);
// Detaches the accessible of a control that goes (it stays valid for readers holding it, but empty).
void forgetAccessibleControl(GtkWidget* area, Control* control);

}  // namespace ui::kit
