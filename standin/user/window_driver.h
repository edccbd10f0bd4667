#pragma once
// Works the program's windows as a user does: real pointer clicks and key presses through xdotool on the
// windows the process shows, a window told by its size (its layout's, at any display scale), a control
// found by its place in that layout.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "standin/user/control_place.h"
#include "standin/user/screen_windows.h"

namespace standin {

class WindowDriver {
  public:
    explicit WindowDriver(pid_t program) : program_(program) {}

    // The program's topmost window of that shape, if shown now.
    std::optional<ScreenWindow> windowOf(const WindowShape& shape) const;
    // The program's topmost window that is not of that shape (a box over the main window), if shown now.
    std::optional<ScreenWindow> windowOtherThan(const WindowShape& shape) const;
    // Waits for the window of that shape, up to `timeout`.
    std::optional<ScreenWindow> waitForWindow(const WindowShape& shape,
                                              std::chrono::milliseconds timeout) const;
    // Waits for a window other than that shape, up to `timeout`.
    std::optional<ScreenWindow> waitForOtherWindow(const WindowShape& shape,
                                                   std::chrono::milliseconds timeout) const;
    // Waits until the program shows no window of that shape; true when it went.
    bool waitForWindowGone(const WindowShape& shape, std::chrono::milliseconds timeout) const;

    // A click on the centre of `control` in the shown window of that shape; false when either is missing.
    bool click(const WindowShape& shape, const std::string& control, const std::string& within = "") const;
    // Gives `window` the keyboard focus and presses `keys` (xdotool key names: "Return", "Tab Return").
    bool pressKeys(const ScreenWindow& window, const std::string& keys) const;

  private:
    pid_t program_;
};

// Runs xdotool with `arguments` (split at blanks); true when it ended with status 0.
bool runXdotool(const std::string& arguments);

}  // namespace standin
