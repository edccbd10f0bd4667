#pragma once
// Where a control of one of the program's skin layouts sits in its window, read from the built-in skin
// with the kit's own layout pass, so that a driver can click it on the real window from outside.

#include <optional>
#include <string>

namespace standin {

struct ControlPlace {
    // The control's rectangle and the window's size, at scale 1.0.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int windowWidth = 0;
    int windowHeight = 0;
};

// A window as the program shows it: its layout, and its size at scale 1.0 when the program resizes it
// (0: the layout's own size).
struct WindowShape {
    std::string layout;
    int width = 0;
    int height = 0;
};

// The place of the control `name` in a window of that shape; `within` names an ancestor that picks one of
// several controls of that name ("" for the first). The control, its ancestors and their tab pages are
// shown as the program shows them when the control is in use. Nothing when there is no such control.
std::optional<ControlPlace> controlPlace(const WindowShape& shape, const std::string& name,
                                         const std::string& within = "");

// The window size of that shape at scale 1.0; nothing when its layout does not load.
std::optional<ControlPlace> windowSize(const WindowShape& shape);

}  // namespace standin
