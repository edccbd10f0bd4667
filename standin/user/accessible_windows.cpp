/*
 * Reads the program's top-level windows from the accessibility bus and presses their buttons
 * through the buttons' actions. Every query starts over. eachWindow pumps pending bus events,
 * finds the desktop application whose process id is the program's, and hands each of its direct
 * children to a visitor. describe and press then walk each window's subtree to gather label and
 * button names, or to find one button. The RunWindows overrides build on windows() and press(),
 * matching the main window by its name.
 */
#include "standin/user/accessible_windows.h"

#include <atspi/atspi.h>

#include <functional>

namespace standin {
namespace {

// walk visits depths 0 through kDeepest, so at most 17 levels of a window's tree; anything deeper
// is never seen by describe or press.
constexpr int kDeepest = 16;
// The Install button's texts: a first installation, or one over a player already there.
constexpr const char* kInstallButtonNames[] = {"立即安装", "覆盖安装"};

// Connects once per process; afterwards delivers what the bus sent meanwhile (name and state changes).
bool reachBus() {
    static const bool reached = atspi_init() >= 0;
    // Dispatches pending events without blocking and stops as soon as none is left, so names and
    // states are current before a query.
    while (reached && g_main_context_iteration(nullptr, FALSE)) {
    }
    return reached;
}

// Owns one reference.
struct Ref {
    AtspiAccessible* object = nullptr;
    // Takes the reference the getter returned; copying is deleted so that it is released once.
    explicit Ref(AtspiAccessible* taken) : object(taken) {}
    ~Ref() {
        if (object)
            g_object_unref(object);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

std::string nameOf(AtspiAccessible* object) {
    gchar* name = atspi_accessible_get_name(object, nullptr);
    std::string text = name ? name : "";
    g_free(name);
    return text;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return has;
}

void walk(AtspiAccessible* object, const std::function<void(AtspiAccessible*)>& visit, int depth = 0) {
    if (!object || depth > kDeepest)
        return;
    visit(object);
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count; ++i) {
        Ref child(atspi_accessible_get_child_at_index(object, i, nullptr));
        walk(child.object, visit, depth + 1);
    }
}

// Calls `visit` with each top-level window of the program's application until it returns true.
void eachWindow(pid_t program, const std::function<bool(AtspiAccessible*)>& visit) {
    if (!reachBus())
        return;
    // Applications are the desktop's children; only direct children of the application whose
    // process id equals `program` are visited, so windows of other processes never are.
    Ref desktop(atspi_get_desktop(0));
    const gint apps = atspi_accessible_get_child_count(desktop.object, nullptr);
    for (gint i = 0; i < apps; ++i) {
        Ref app(atspi_accessible_get_child_at_index(desktop.object, i, nullptr));
        if (!app.object ||
            static_cast<pid_t>(atspi_accessible_get_process_id(app.object, nullptr)) != program)
            continue;
        const gint count = atspi_accessible_get_child_count(app.object, nullptr);
        for (gint j = 0; j < count; ++j) {
            Ref window(atspi_accessible_get_child_at_index(app.object, j, nullptr));
            if (window.object && visit(window.object))
                return;
        }
    }
}

AccessibleWindow describe(AtspiAccessible* window) {
    AccessibleWindow described{
        nameOf(window), hasState(window, ATSPI_STATE_SHOWING), hasState(window, ATSPI_STATE_ACTIVE), {}};
    walk(window, [&](AtspiAccessible* object) {
        const AtspiRole role = atspi_accessible_get_role(object, nullptr);
        if (role != ATSPI_ROLE_LABEL && role != ATSPI_ROLE_PUSH_BUTTON)
            return;
        if (std::string name = nameOf(object); !name.empty())
            described.texts.push_back(std::move(name));
    });
    return described;
}

}  // namespace

std::vector<AccessibleWindow> AccessibleWindows::windows() const {
    std::vector<AccessibleWindow> found;
    // The visitor always returns false, so every window is collected.
    eachWindow(program_, [&](AtspiAccessible* window) {
        found.push_back(describe(window));
        return false;
    });
    return found;
}

std::optional<AccessibleWindow> AccessibleWindows::window(const std::string& name) const {
    // Only showing windows match; of several with that name, the first in bus order wins.
    for (AccessibleWindow& shown : windows()) {
        if (shown.showing && shown.name == name)
            return std::move(shown);
    }
    return std::nullopt;
}

bool AccessibleWindows::press(const std::string& window, const std::string& button) const {
    bool pressed = false;
    // Returning true stops at the first showing window of that name even when its subtree holds no
    // such button, so a second window of the same name is never searched.
    eachWindow(program_, [&](AtspiAccessible* shown) {
        if (nameOf(shown) != window || !hasState(shown, ATSPI_STATE_SHOWING))
            return false;
        walk(shown, [&](AtspiAccessible* object) {
            if (pressed || atspi_accessible_get_role(object, nullptr) != ATSPI_ROLE_PUSH_BUTTON ||
                nameOf(object) != button || !hasState(object, ATSPI_STATE_SHOWING))
                return;
            AtspiAction* action = atspi_accessible_get_action_iface(object);
            // Only action index 0 is done; once `pressed` is set, the rest of the walk skips every
            // object, so at most one button is pressed.
            pressed = action && atspi_action_do_action(action, 0, nullptr);
            if (action)
                g_object_unref(action);
        });
        return true;
    });
    return pressed;
}

bool AccessibleWindows::mainWindowShown() const {
    return window(kMainWindowName).has_value();
}

bool AccessibleWindows::pressInstall() const {
    // Each name costs a full enumeration of the bus; the first press that succeeds ends the loop.
    for (const char* name : kInstallButtonNames) {
        if (press(kMainWindowName, name))
            return true;
    }
    return false;
}

std::string AccessibleWindows::shownBox() const {
    for (const AccessibleWindow& shown : windows()) {
        if (!shown.showing || shown.name == kMainWindowName)
            continue;
        // A window titled T holding a label L and a button OK gives: a box ("T", "L", "OK").
        std::string said = "a box (\"" + shown.name + "\"";
        for (const std::string& text : shown.texts)
            said += ", \"" + text + "\"";
        return said + ")";
    }
    return {};
}

}  // namespace standin
