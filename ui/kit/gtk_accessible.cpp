#include "ui/kit/gtk_accessible.h"

#include <gtk/gtk-a11y.h>

#include <map>

#include "ui/kit/accessible_role.h"
#include "ui/kit/button.h"
#include "ui/kit/progress.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

constexpr const char* kDataKey = "mr-kit-accessibles";

// The accessibles of one area's controls, kept so that a reader sees the same object each time.
struct AreaAccessibles {
    Window* window = nullptr;
    std::map<Control*, AtkObject*> children;
    ~AreaAccessibles();
};

}  // namespace
}  // namespace ui::kit

extern "C" {

struct MrKitControlAccessible {
    AtkObject parent;
    ui::kit::Control* control;
};
struct MrKitControlAccessibleClass {
    AtkObjectClass parent_class;
};

struct MrKitAreaAccessible {
    GtkWidgetAccessible parent;
};
struct MrKitAreaAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

struct MrKitArea {
    GtkDrawingArea parent;
};
struct MrKitAreaClass {
    GtkDrawingAreaClass parent_class;
};
}

namespace ui::kit {
namespace {

void componentInit(AtkComponentIface* iface);
void actionInit(AtkActionIface* iface);

}  // namespace
}  // namespace ui::kit

G_DEFINE_TYPE_WITH_CODE(MrKitControlAccessible, mr_kit_control_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ui::kit::componentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ui::kit::actionInit))
G_DEFINE_TYPE(MrKitAreaAccessible, mr_kit_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)
G_DEFINE_TYPE(MrKitArea, mr_kit_area, GTK_TYPE_DRAWING_AREA)

namespace ui::kit {
namespace {

Control* controlOf(AtkObject* object) {
    return reinterpret_cast<MrKitControlAccessible*>(object)->control;
}

AreaAccessibles* accessiblesOf(GtkWidget* area) {
    return area ? static_cast<AreaAccessibles*>(g_object_get_data(G_OBJECT(area), kDataKey)) : nullptr;
}

AreaAccessibles::~AreaAccessibles() {
    for (auto& [control, object] : children) {
        reinterpret_cast<MrKitControlAccessible*>(object)->control = nullptr;
        g_object_unref(object);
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

gint areaChildCount(AtkObject* object) {
    AreaAccessibles* accessibles = areaAccessibles(object);
    return accessibles ? static_cast<gint>(readableControls(*accessibles).size()) : 0;
}

AtkObject* areaChild(AtkObject* object, gint index) {
    AreaAccessibles* accessibles = areaAccessibles(object);
    if (!accessibles || index < 0)
        return nullptr;
    std::vector<Control*> readable = readableControls(*accessibles);
    if (index >= static_cast<gint>(readable.size()))
        return nullptr;
    Control* control = readable[static_cast<size_t>(index)];
    AtkObject*& child = accessibles->children[control];
    if (!child) {
        child = ATK_OBJECT(g_object_new(mr_kit_control_accessible_get_type(), nullptr));
        reinterpret_cast<MrKitControlAccessible*>(child)->control = control;
        atk_object_set_parent(child, object);
    }
    atk_object_set_role(child, atkRole(accessibleRole(*control)));
    atk_object_set_name(child, accessibleName(*control).c_str());
    if (auto* progress = dynamic_cast<Progress*>(control))
        atk_object_set_description(child, (std::to_string(progress->value()) + "%").c_str());
    return ATK_OBJECT(g_object_ref(child));
}

gint controlIndex(AtkObject* object) {
    Control* control = controlOf(object);
    AtkObject* parent = atk_object_get_parent(object);
    AreaAccessibles* accessibles = parent ? areaAccessibles(parent) : nullptr;
    if (!control || !accessibles)
        return -1;
    std::vector<Control*> readable = readableControls(*accessibles);
    auto at = std::find(readable.begin(), readable.end(), control);
    return at == readable.end() ? -1 : static_cast<gint>(at - readable.begin());
}

AtkStateSet* controlStates(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    Control* control = controlOf(object);
    if (!control) {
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
    if (control->isFocused())
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    if (auto* option = dynamic_cast<Option*>(control); option && option->isSelected())
        atk_state_set_add_state(states, ATK_STATE_CHECKED);
    return states;
}

void controlExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    *x = *y = *width = *height = 0;
    Control* control = controlOf(ATK_OBJECT(component));
    AtkObject* parent = atk_object_get_parent(ATK_OBJECT(component));
    if (!control || !parent)
        return;
    gint areaX = 0, areaY = 0;
    atk_component_get_extents(ATK_COMPONENT(parent), &areaX, &areaY, nullptr, nullptr, type);
    // Controls are in device pixels; ATK speaks in the desktop's (logical) pixels.
    GtkWidget* area = gtk_accessible_get_widget(GTK_ACCESSIBLE(parent));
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
    return index == 0 && control && control->isShownInWindow() && control->keyActivate();
}

gint actionCount(AtkAction* action) {
    Control* control = controlOf(ATK_OBJECT(action));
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

}  // namespace
}  // namespace ui::kit

static void mr_kit_control_accessible_class_init(MrKitControlAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_index_in_parent = ui::kit::controlIndex;
    atk->ref_state_set = ui::kit::controlStates;
}

static void mr_kit_control_accessible_init(MrKitControlAccessible* self) {
    self->control = nullptr;
}

static void mr_kit_area_accessible_class_init(MrKitAreaAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = ui::kit::areaChildCount;
    atk->ref_child = ui::kit::areaChild;
}

static void mr_kit_area_accessible_init(MrKitAreaAccessible*) {}

static void mr_kit_area_class_init(MrKitAreaClass* klass) {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), mr_kit_area_accessible_get_type());
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_PANEL);
}

static void mr_kit_area_init(MrKitArea*) {}

namespace ui::kit {

GtkWidget* newAccessibleArea(Window& window) {
    GtkWidget* area = GTK_WIDGET(g_object_new(mr_kit_area_get_type(), nullptr));
    auto* accessibles = new AreaAccessibles;
    accessibles->window = &window;
    g_object_set_data_full(G_OBJECT(area), kDataKey, accessibles,
                           [](gpointer data) { delete static_cast<AreaAccessibles*>(data); });
    return area;
}

void forgetAccessibleControl(GtkWidget* area, Control* control) {
    AreaAccessibles* accessibles = accessiblesOf(area);
    if (!accessibles)
        return;
    auto found = accessibles->children.find(control);
    if (found == accessibles->children.end())
        return;
    reinterpret_cast<MrKitControlAccessible*>(found->second)->control = nullptr;
    g_object_unref(found->second);
    accessibles->children.erase(found);
}

}  // namespace ui::kit
