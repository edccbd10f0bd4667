/*
 * Exposes controls drawn inside one GTK drawing area to ATK screen readers. The area is a
 * drawing-area subclass whose accessible reports each readable control as a child object, with a
 * progress variant that adds AtkValue. An AreaAccessibles record hangs on the widget. It keeps one
 * accessible per control, the ordered list the reader was last given, and the last told name,
 * states and value. Nothing is built until a reader asks for children. From then on
 * tellAccessibleChanges compares against that record and emits signals, and
 * forgetAccessibleControl cuts a control loose so its accessible turns defunct.
 */
#include "ui/kit/gtk_accessible.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/kit/accessible_role.h"
#include "ui/kit/button.h"
#include "ui/kit/native_window.h"
#include "ui/kit/progress.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

// The key under which the AreaAccessibles record is stored on the area widget.
constexpr const char* kDataKey = "mr-kit-accessibles";

// What a reader was last told of a control, so that a change is announced once.
struct Told {
    std::string name;
    // An owned reference, released when the entry is replaced or erased.
    AtkStateSet* states = nullptr;
    int value = 0;
};

// The accessibles of one area's controls, kept so that a reader sees the same object each time.
struct AreaAccessibles {
    Window* window = nullptr;
    // Holds one reference to each accessible made; the destructor or forgetAccessibleControl
    // releases it.
    std::map<Control*, AtkObject*> children;
    // Filled once a reader asked for the children; until then nothing is announced (and nothing costs).
    bool read = false;
    // The readable controls in the order last told; positions here are the child indices that
    // readers use.
    std::vector<Control*> toldChildren;
    std::map<Control*, Told> told;
    ~AreaAccessibles();
};

}  // namespace
}  // namespace ui::kit

extern "C" {

struct MrKitControlAccessible {
    AtkObject parent;
    // Null once the control is forgotten or its area record is gone; each callback that reads it
    // handles null.
    ui::kit::Control* control;
};
struct MrKitControlAccessibleClass {
    AtkObjectClass parent_class;
};

// Has the same layout as a control accessible; only its type differs, adding the value interface.
struct MrKitProgressAccessible {
    MrKitControlAccessible parent;
};
struct MrKitProgressAccessibleClass {
    MrKitControlAccessibleClass parent_class;
};

struct MrKitAreaAccessible {
    GtkWidgetAccessible parent;
};
struct MrKitAreaAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

// This subclass exists so that the area can carry its own accessible type.
struct MrKitArea {
    GtkDrawingArea parent;
};
struct MrKitAreaClass {
    GtkDrawingAreaClass parent_class;
};
}

namespace ui::kit {
namespace {

// Declared ahead because the type definitions below name them.
void componentInit(AtkComponentIface* iface);
void actionInit(AtkActionIface* iface);
void valueInit(AtkValueIface* iface);

}  // namespace
}  // namespace ui::kit

// Control accessibles get the component and action interfaces; the progress type derives from them
// and adds AtkValue.
G_DEFINE_TYPE_WITH_CODE(MrKitControlAccessible, mr_kit_control_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ui::kit::componentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ui::kit::actionInit))
G_DEFINE_TYPE_WITH_CODE(MrKitProgressAccessible, mr_kit_progress_accessible,
                        mr_kit_control_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, ui::kit::valueInit))
G_DEFINE_TYPE(MrKitAreaAccessible, mr_kit_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)
G_DEFINE_TYPE(MrKitArea, mr_kit_area, GTK_TYPE_DRAWING_AREA)

namespace ui::kit {
namespace {

Control* controlOf(AtkObject* object) {
    // Valid only for objects made by accessibleFor, whose layout starts with the control
    // accessible.
    return reinterpret_cast<MrKitControlAccessible*>(object)->control;
}

AreaAccessibles* accessiblesOf(GtkWidget* area) {
    return area ? static_cast<AreaAccessibles*>(g_object_get_data(G_OBJECT(area), kDataKey)) : nullptr;
}

AreaAccessibles::~AreaAccessibles() {
    for (auto& [control, object] : children) {
        // Back pointers are cleared before the references are dropped, because a reader may still
        // hold an accessible after its area is gone. Such an object then reports only DEFUNCT.
        reinterpret_cast<MrKitControlAccessible*>(object)->control = nullptr;
        g_object_unref(object);
    }
    for (auto& [control, told] : told) {
        if (told.states)
            g_object_unref(told.states);
    }
}

AtkRole atkRole(AccessibleRole role) {
    switch (role) {
        case AccessibleRole::PushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case AccessibleRole::RadioButton:
            return ATK_ROLE_RADIO_BUTTON;
        case AccessibleRole::ToggleButton:
            return ATK_ROLE_TOGGLE_BUTTON;
        case AccessibleRole::Label:
            return ATK_ROLE_LABEL;
        case AccessibleRole::ProgressBar:
            return ATK_ROLE_PROGRESS_BAR;
        case AccessibleRole::None:
            break;
    }
    return ATK_ROLE_UNKNOWN;
}

std::vector<Control*> readableControls(AreaAccessibles& accessibles) {
    std::vector<Control*> readable;
    // Layout runs first, so the shown list and the rectangles are current.
    accessibles.window->layoutIfNeeded();
    for (Control* control : accessibles.window->shownControls()) {
        if (accessibleRole(*control) != AccessibleRole::None)
            readable.push_back(control);
    }
    return readable;
}

AreaAccessibles* areaAccessibles(AtkObject* areaAccessible) {
    return accessiblesOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(areaAccessible)));
}

void startTelling(AreaAccessibles& accessibles, AtkObject* area);

gint areaChildCount(AtkObject* object) {
    AreaAccessibles* accessibles = areaAccessibles(object);
    if (!accessibles)
        return 0;
    // The first count request starts tracking, so the list and the baseline exist before any index
    // is used.
    startTelling(*accessibles, object);
    return static_cast<gint>(accessibles->toldChildren.size());
}

// The one accessible of `control` (made on first use), with its role and name brought up to date.
AtkObject* accessibleFor(AreaAccessibles& accessibles, AtkObject* area, Control* control) {
    // A reference into the map: a first lookup inserts a null slot, which is filled below. Role
    // and name are set only here; later name changes arrive through tellChanges.
    AtkObject*& child = accessibles.children[control];
    if (!child) {
        // Progress controls get the subtype so that readers find their value.
        const bool progress = dynamic_cast<Progress*>(control) != nullptr;
        child = ATK_OBJECT(g_object_new(
            progress ? mr_kit_progress_accessible_get_type() : mr_kit_control_accessible_get_type(),
            nullptr));
        reinterpret_cast<MrKitControlAccessible*>(child)->control = control;
        atk_object_set_parent(child, area);
        atk_object_set_role(child, atkRole(accessibleRole(*control)));
        atk_object_set_name(child, accessibleName(*control).c_str());
    }
    return child;
}

AtkObject* areaChild(AtkObject* object, gint index) {
    AreaAccessibles* accessibles = areaAccessibles(object);
    if (!accessibles || index < 0)
        return nullptr;
    startTelling(*accessibles, object);
    if (index >= static_cast<gint>(accessibles->toldChildren.size()))
        return nullptr;
    Control* control = accessibles->toldChildren[static_cast<size_t>(index)];
    // ref_child hands out a new reference, while the map keeps its own.
    return ATK_OBJECT(g_object_ref(accessibleFor(*accessibles, object, control)));
}

gint controlIndex(AtkObject* object) {
    Control* control = controlOf(object);
    AtkObject* parent = atk_object_get_parent(object);
    AreaAccessibles* accessibles = parent ? areaAccessibles(parent) : nullptr;
    // -1 for a forgotten control, for an accessible without a parent, or for a control no longer
    // in the told list.
    if (!control || !accessibles)
        return -1;
    const std::vector<Control*>& told = accessibles->toldChildren;
    auto at = std::find(told.begin(), told.end(), control);
    return at == told.end() ? -1 : static_cast<gint>(at - told.begin());
}

// Whether the control is what the keyboard acts on in an active window.
bool hasKeyboardFocus(Control* control) {
    Window* window = control->window();
    // Being the key target is not enough: the toplevel must also be the active window.
    if (!window || window->keyTarget() != control || !window->native())
        return false;
    GtkWidget* toplevel = window->native()->toplevel();
    return toplevel && gtk_window_is_active(GTK_WINDOW(toplevel));
}

AtkStateSet* controlStates(AtkObject* object) {
    // A fresh set is made on every call, and the caller owns it.
    AtkStateSet* states = atk_state_set_new();
    Control* control = controlOf(object);
    if (!control) {
        // A forgotten control reports only DEFUNCT.
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    if (control->isShownInWindow()) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (control->isEnabled()) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    if (control->takesFocus())
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (control->takesFocus() && hasKeyboardFocus(control))
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    // A push button that is the window's key target is also marked DEFAULT, whether or not the
    // window is active.
    if (accessibleRole(*control) == AccessibleRole::PushButton && control->window() &&
        control->window()->keyTarget() == control)
        atk_state_set_add_state(states, ATK_STATE_DEFAULT);
    if (auto* option = dynamic_cast<Option*>(control); option && option->isSelected())
        atk_state_set_add_state(states, ATK_STATE_CHECKED);
    return states;
}

// The outputs start at zero, so every early return reports an empty box.
void controlExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    *x = *y = *width = *height = 0;
    Control* control = controlOf(ATK_OBJECT(component));
    AtkObject* parent = atk_object_get_parent(ATK_OBJECT(component));
    if (!control || !parent)
        return;
    gint areaX = 0, areaY = 0;
    // The area's position, in the requested coordinate type, is the origin for the control's
    // rectangle.
    atk_component_get_extents(ATK_COMPONENT(parent), &areaX, &areaY, nullptr, nullptr, type);
    // An area that is not on screen has no place: its controls report none either.
    if (areaX == G_MININT || areaY == G_MININT || !control->isShownInWindow())
        return;
    // Controls are in device pixels; ATK speaks in the desktop's (logical) pixels.
    GtkWidget* area = gtk_accessible_get_widget(GTK_ACCESSIBLE(parent));
    // The scale is at least 1. With scale 2, an area at x 10 and a control left of 100 gives x 60,
    // and a width of 101 truncates to 50.
    int scale = area ? std::max(1, gtk_widget_get_scale_factor(area)) : 1;
    const Rect& r = control->rect();
    *x = areaX + r.left / scale;
    *y = areaY + r.top / scale;
    *width = r.width() / scale;
    *height = r.height() / scale;
}

void componentInit(AtkComponentIface* iface) {
    iface->get_extents = controlExtents;
}

gboolean doAction(AtkAction* action, gint index) {
    Control* control = controlOf(ATK_OBJECT(action));
    // Only action 0, and only on a shown control; keyActivate reports whether anything happened.
    return index == 0 && control && control->isShownInWindow() && control->keyActivate();
}

gint actionCount(AtkAction* action) {
    Control* control = controlOf(ATK_OBJECT(action));
    // Only focus-taking controls advertise the action.
    return control && control->takesFocus() ? 1 : 0;
}

const gchar* actionName(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}

void actionInit(AtkActionIface* iface) {
    iface->do_action = doAction;
    iface->get_n_actions = actionCount;
    iface->get_name = actionName;
}

Progress* progressOf(AtkValue* value) {
    return dynamic_cast<Progress*>(controlOf(ATK_OBJECT(value)));
}

void progressValueAndText(AtkValue* value, gdouble* current, gchar** text) {
    Progress* progress = progressOf(value);
    const int percent = progress ? progress->value() : 0;
    if (current)
        *current = percent;
    // The text is the value with a percent sign, so 40 reads "40%"; the caller frees it.
    if (text)
        *text = g_strdup_printf("%d%%", percent);
}

AtkRange* progressRange(AtkValue* value) {
    Progress* progress = progressOf(value);
    // The range carries no description, and it is null when the control is gone or is not a
    // progress.
    return progress ? atk_range_new(progress->minimum(), progress->maximum(), nullptr) : nullptr;
}

// The older GValue calls, still asked by readers through the bridge.
void progressCurrent(AtkValue* value, GValue* out) {
    Progress* progress = progressOf(value);
    // Each GValue getter initialises the output as a double and gives 0 once the control is gone.
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, progress ? progress->value() : 0);
}

void progressMinimum(AtkValue* value, GValue* out) {
    Progress* progress = progressOf(value);
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, progress ? progress->minimum() : 0);
}

void progressMaximum(AtkValue* value, GValue* out) {
    Progress* progress = progressOf(value);
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, progress ? progress->maximum() : 0);
}

void valueInit(AtkValueIface* iface) {
    iface->get_value_and_text = progressValueAndText;
    iface->get_range = progressRange;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    iface->get_current_value = progressCurrent;
    iface->get_minimum_value = progressMinimum;
    iface->get_maximum_value = progressMaximum;
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// Only transitions of these states are announced; FOCUSABLE, DEFAULT and DEFUNCT change silently.
constexpr AtkStateType kAnnouncedStates[] = {ATK_STATE_FOCUSED, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE,
                                             ATK_STATE_SHOWING, ATK_STATE_VISIBLE, ATK_STATE_CHECKED};

Told toldNow(Control* control, AtkObject* child) {
    Told now;
    now.name = accessibleName(*control);
    // Goes through controlStates and keeps the returned reference.
    now.states = atk_object_ref_state_set(child);
    if (auto* progress = dynamic_cast<Progress*>(control))
        now.value = progress->value();
    return now;
}

// What the reader first reads is what later changes are told against: a change made after the read and
// before the next frame (a focus moved by a key) is told too.
void startTelling(AreaAccessibles& accessibles, AtkObject* area) {
    // Runs once per area; later reads reuse the same baseline.
    if (accessibles.read)
        return;
    accessibles.read = true;
    accessibles.toldChildren = readableControls(accessibles);
    for (Control* control : accessibles.toldChildren)
        accessibles.told.emplace(control, toldNow(control, accessibleFor(accessibles, area, control)));
}

// Tells the reader what changed since it was last told: children come and go, then names, states and
// values of the children that stayed or came.
void tellChanges(AreaAccessibles& accessibles, AtkObject* area) {
    std::vector<Control*> now = readableControls(accessibles);
    std::vector<Control*> before = std::move(accessibles.toldChildren);
    // Removals run from the end, so each index still matches the list the reader holds. With A, B
    // and C before and only A left, C goes at 2, then B at 1.
    for (size_t i = before.size(); i-- > 0;) {
        Control* control = before[i];
        if (std::find(now.begin(), now.end(), control) != now.end())
            continue;
        g_signal_emit_by_name(area, "children-changed::remove", static_cast<guint>(i),
                              accessibleFor(accessibles, area, control));
        if (auto found = accessibles.told.find(control); found != accessibles.told.end()) {
            g_object_unref(found->second.states);
            // The told entry and its state reference go with the child.
            accessibles.told.erase(found);
        }
    }
    accessibles.toldChildren = now;
    // Additions run in ascending order, so each index is the child's final position.
    for (size_t i = 0; i < now.size(); ++i) {
        Control* control = now[i];
        AtkObject* child = accessibleFor(accessibles, area, control);
        if (std::find(before.begin(), before.end(), control) == before.end())
            g_signal_emit_by_name(area, "children-changed::add", static_cast<guint>(i), child);
        Told current = toldNow(control, child);
        auto found = accessibles.told.find(control);
        if (found == accessibles.told.end()) {
            // A new child's first snapshot becomes its baseline, and its state reference moves
            // into the map; nothing else is told for it.
            accessibles.told.emplace(control, current);
            continue;
        }
        Told& last = found->second;
        // Setting the name on the object lets ATK notify the change.
        if (current.name != last.name)
            atk_object_set_name(child, current.name.c_str());
        for (AtkStateType state : kAnnouncedStates) {
            const gboolean on = atk_state_set_contains_state(current.states, state);
            if (on != atk_state_set_contains_state(last.states, state))
                atk_object_notify_state_change(child, state, on);
        }
        if (current.value != last.value) {
            gchar* text = g_strdup_printf("%d%%", current.value);
            // Value changes are sent both as the value-changed signal with its text, such as 55
            // and "55%", and as a property notification.
            g_signal_emit_by_name(child, "value-changed", static_cast<gdouble>(current.value), text);
            g_free(text);
            g_object_notify(G_OBJECT(child), "accessible-value");
        }
        g_object_unref(last.states);
        // last takes over current's state reference; the old one was released just above.
        last = current;
    }
}

}  // namespace
}  // namespace ui::kit

static void mr_kit_control_accessible_class_init(MrKitControlAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    // Per-control overrides: the index comes from the told list, and the states are computed
    // fresh.
    atk->get_index_in_parent = ui::kit::controlIndex;
    atk->ref_state_set = ui::kit::controlStates;
}

static void mr_kit_control_accessible_init(MrKitControlAccessible* self) {
    // Stays null until accessibleFor sets the control.
    self->control = nullptr;
}

static void mr_kit_progress_accessible_class_init(MrKitProgressAccessibleClass*) {}

static void mr_kit_progress_accessible_init(MrKitProgressAccessible*) {}

static void mr_kit_area_accessible_class_init(MrKitAreaAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    // The child count and the children come from the widget's AreaAccessibles record.
    atk->get_n_children = ui::kit::areaChildCount;
    atk->ref_child = ui::kit::areaChild;
}

static void mr_kit_area_accessible_init(MrKitAreaAccessible*) {}

static void mr_kit_area_class_init(MrKitAreaClass* klass) {
    // Installs the accessible type and a panel role for every area widget.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), mr_kit_area_accessible_get_type());
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_PANEL);
}

static void mr_kit_area_init(MrKitArea*) {}

namespace ui::kit {

GtkWidget* newAccessibleArea(Window& window) {
    GtkWidget* area = GTK_WIDGET(g_object_new(mr_kit_area_get_type(), nullptr));
    auto* accessibles = new AreaAccessibles;
    accessibles->window = &window;
    // The record is deleted when the widget releases its data, which also turns all its
    // accessibles defunct.
    g_object_set_data_full(G_OBJECT(area), kDataKey, accessibles,
                           [](gpointer data) { delete static_cast<AreaAccessibles*>(data); });
    return area;
}

void tellAccessibleChanges(GtkWidget* area) {
    AreaAccessibles* accessibles = accessiblesOf(area);
    // Before any reader has asked, there is no baseline and nothing is told.
    if (!accessibles || !accessibles->read)
        return;
    // gtk_widget_get_accessible yields the area accessible on which the signals are emitted.
    tellChanges(*accessibles, gtk_widget_get_accessible(area));
}

void forgetAccessibleControl(GtkWidget* area, Control* control) {
    AreaAccessibles* accessibles = accessiblesOf(area);
    if (!accessibles)
        return;
    // The control is removed from the told list without a children-changed signal.
    std::erase(accessibles->toldChildren, control);
    if (auto told = accessibles->told.find(control); told != accessibles->told.end()) {
        if (told->second.states)
            g_object_unref(told->second.states);
        accessibles->told.erase(told);
    }
    auto found = accessibles->children.find(control);
    if (found == accessibles->children.end())
        return;
    // Readers still holding the accessible see DEFUNCT from now on.
    reinterpret_cast<MrKitControlAccessible*>(found->second)->control = nullptr;
    g_object_unref(found->second);
    accessibles->children.erase(found);
}

}  // namespace ui::kit
