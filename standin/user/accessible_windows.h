#pragma once
// The program's windows as a screen reader finds them on the accessibility bus (the one the session bus
// in DBUS_SESSION_BUS_ADDRESS names when first used): its top-level windows by name, their states and
// texts, and presses on their buttons through the buttons' actions. Works on any display, Wayland
// included, since nothing here reads the screen.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "standin/user/run_windows.h"

namespace standin {

// A top-level window of the program as the bus describes it.
struct AccessibleWindow {
    std::string name;
    bool showing = false;
    // The desktop gave it the keyboard (the window is the active one).
    bool active = false;
    // The names of its labels and buttons, in tree order.
    std::vector<std::string> texts;
};

// The main window's name, as its title gives it.
inline constexpr const char* kMainWindowName = "Mirelo模拟器";

class AccessibleWindows : public RunWindows {
  public:
    explicit AccessibleWindows(pid_t program) : program_(program) {}

    // The program's top-level windows now; empty while it has none on the bus (or no bus is reached).
    std::vector<AccessibleWindow> windows() const;
    // The showing window of that name, if any.
    std::optional<AccessibleWindow> window(const std::string& name) const;
    // Does the first action of the button named `button` in the showing window named `window`; false when
    // either is missing or the action failed.
    bool press(const std::string& window, const std::string& button) const;

    bool mainWindowShown() const override;
    bool pressInstall() const override;
    std::string shownBox() const override;

  private:
    pid_t program_;
};

}  // namespace standin
