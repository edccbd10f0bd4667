#pragma once
// The X server as a user's eyes see it: the top-level windows a process has on screen, and their pixels.

#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

struct ScreenWindow {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string title;
};

// The viewable top-level windows whose _NET_WM_PID is `pid`, in stacking order (bottom first); empty when
// there is no display.
std::vector<ScreenWindow> windowsOf(pid_t pid);

// True when the window shows more than a blank surface (its pixels are not all one colour).
bool isPainted(const ScreenWindow& window);

// Writes the window's pixels as a PNG file; false when it cannot be read or written.
bool captureWindow(const ScreenWindow& window, const std::string& pngPath);

// True when `window` is the topmost viewable window on the screen.
bool isTopmost(const ScreenWindow& window);

// A plain window of another client over the whole screen, as another program's window would lie over
// ours; gone with the object.
class CoverWindow {
  public:
    CoverWindow();
    ~CoverWindow();
    CoverWindow(const CoverWindow&) = delete;
    CoverWindow& operator=(const CoverWindow&) = delete;
    // Back to the top, over a window that was raised after this one was mapped.
    void raise();

  private:
    unsigned long id_ = 0;
};

}  // namespace standin
