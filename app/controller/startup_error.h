#pragma once
// The start-up failure notice: "error", titled "error1", before anything else runs.

namespace controller {

// With a display, a skinned one-button box that the user closes (the window-thread services and the skin
// are started for it); without one, a line on standard error.
void showStartupError();

}  // namespace controller
