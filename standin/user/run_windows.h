#pragma once
// What the steps of a run need of the program's windows, whichever way they are seen and worked: on an X
// display by pointer clicks, or through the accessibility bus as a screen reader works them.

#include <string>

namespace standin {

class RunWindows {
  public:
    virtual ~RunWindows() = default;
    // True while the main window shows.
    virtual bool mainWindowShown() const = 0;
    // One press on the main window's Install button; false when it did not reach the button.
    virtual bool pressInstall() const = 0;
    // What the program shows over its main window, said for people ("" while it shows none).
    virtual std::string shownBox() const = 0;
};

}  // namespace standin
