#pragma once
// The screen window behind a kit Window (GTK, in gtk_host.cpp): an undecorated top-level with per-pixel
// alpha that paints the tree, feeds input and keys back to the Window, carries native entries for Edit
// controls and lists the controls to screen readers. Sizes are device pixels whatever scale the desktop
// gives GDK: the kit's own DPI factor is the only scaling.

#include <memory>
#include <string>

#include "ui/kit/geometry.h"

typedef struct _GtkWidget GtkWidget;

namespace ui::kit {

class Control;
class Edit;
class Window;

class NativeWindow {
  public:
    // Null when there is no display to open the window on.
    static std::unique_ptr<NativeWindow> create(Window& window, NativeWindow* owner);
    ~NativeWindow();

    void show(bool activate);
    void hide();
    bool isShown() const;
    void centre();
    void minimize();
    void maximize(bool on);
    void raise();
    void setEnabled(bool enabled);
    void setTitle(const std::string& title);
    void resize(Size size);
    void invalidate(const Rect& rect);
    // Lays the Window out before the next frame.
    void scheduleLayout();
    // Gives the keyboard focus to the native entry of an Edit, else to the drawing area.
    void focusControl(Control* control);
    // Drops what the screen side keeps about a control that goes.
    void forgetControl(Control* control);
    // Creates (once the Edit is first shown), moves, shows or updates the native entry of an Edit;
    // forgetEdit drops it.
    void syncEdit(Edit* edit);
    void forgetEdit(Edit* edit);
    // For native dialogs that need their parent.
    GtkWidget* toplevel() const;

    struct Impl;

  private:
    explicit NativeWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui::kit
