#pragma once
// The base of every control: name, geometry, visibility, state, background colour and image, border,
// tool-tip, and the attribute interface the layout parser drives.
//
// Units: attributes (setAttribute, as in layouts) are layout units and are multiplied by the DPI factor;
// the setters taking a Rect or Size (setFloatRect, setFixedWidth, …) take device pixels.

#include <memory>
#include <string>
#include <string_view>

#include "ui/kit/event.h"
#include "ui/kit/geometry.h"

namespace ui::kit {

class Painter;
class Window;
class Container;

class Control {
  public:
    explicit Control(std::string className = "Control");
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& className() const { return className_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    Container* parent() const { return parent_; }
    Window* window() const { return window_; }
    virtual void attach(Window* window, Container* parent);

    // Placement. rect() is the result of the last layout pass.
    const Rect& rect() const { return rect_; }
    virtual void setRect(const Rect& rect);
    bool isFloat() const { return float_; }
    void setFloat(bool value);
    // Position relative to the parent's rectangle and size (device pixels); makes the control float.
    void setFloatRect(const Rect& relative);
    Point floatPosition() const { return floatPosition_; }
    Size fixedSize() const { return fixed_; }
    void setFixedWidth(int width);
    void setFixedHeight(int height);
    Size minSize() const { return min_; }
    Size maxSize() const { return max_; }
    const Rect& padding() const { return padding_; }
    void setPadding(const Rect& padding);
    // The size this control asks for in a layout of `available` (0: fill).
    virtual Size estimateSize(Size available) const;

    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible);
    // Visible itself and through every ancestor.
    bool isShownInWindow() const;
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isMouseEnabled() const { return mouseEnabled_; }
    bool isHot() const { return hot_; }
    bool isPushed() const { return pushed_; }
    bool isFocused() const { return focused_; }

    // Raw text as set ("@key" texts are resolved when shown); displayText() is what is shown.
    const std::string& text() const { return text_; }
    virtual void setText(const std::string& text);
    std::string displayText() const;
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(const std::string& text) { toolTip_ = text; }
    // The tool-tip as shown: "@key" resolved, "<n>" turned into line breaks.
    std::string displayToolTip() const;
    const std::string& userData() const { return userData_; }
    // What a screen reader calls the control when its text is no name for it ("accessiblename", "@key"
    // resolved); empty when the layout gives none.
    std::string accessibleNameOverride() const;
    void setAccessibleName(std::string name) { accessibleName_ = std::move(name); }
    // A layout whose texts are one sentence laid out in pieces ("accessibletext"): read as one text.
    bool readsAsOneText() const { return readAsOneText_; }

    Color bkColor() const { return bkColor_; }
    void setBkColor(Color color);
    const std::string& bkImage() const { return bkImage_; }
    virtual void setBkImage(const std::string& imageString);
    bool wantsHandCursor() const { return handCursor_; }

    // One layout attribute; false (and a log line) when the name is not known to this class.
    virtual bool setAttribute(std::string_view name, std::string_view value);

    // Painting: background colour, background image, state images, text, border; in that order.
    virtual void paint(Painter& painter);

    // Input.
    virtual void event(const Event& e);
    // The deepest visible, mouse-enabled control at `p`, or null.
    virtual Control* hitTest(Point p);
    // True for controls that take the mouse even inside the window's caption (drag) area.
    virtual bool blocksCaptionDrag() const { return false; }
    // True for controls that keep the keyboard focus when clicked (and are reached by Tab).
    virtual bool takesFocus() const { return false; }
    // Enter or Space on the focused control (or Enter for a box's primary button): true when it acted.
    virtual bool keyActivate() { return false; }

    // Sends a notification of this control to its window (synchronously); nothing when detached.
    void notify(const std::string& type);
    // Repaints the current rectangle.
    void invalidate();

    // Timers run `event(Timer)` with `id` on the window thread until killed (or the control goes).
    bool setTimer(int id, unsigned elapseMs);
    void killTimer(int id);

  protected:
    virtual void paintBkColor(Painter& painter);
    virtual void paintBkImage(Painter& painter);
    virtual void paintStatusImage(Painter& painter);
    virtual void paintText(Painter& painter);
    virtual void paintBorder(Painter& painter);

    void setHot(bool hot);
    void setPushed(bool pushed);
    void setFocused(bool focused);
    // Marks the layout stale (size, visibility and float changes): the current rectangle is repainted
    // now and wherever the control lands once the next layout pass has placed it.
    void needParentUpdate();

    Rect rect_;

  private:
    friend class Window;

    std::string className_;
    std::string name_;
    Window* window_ = nullptr;
    Container* parent_ = nullptr;

    bool float_ = false;
    Point floatPosition_;
    Size fixed_;
    Size min_;
    Size max_{1000000, 1000000};
    Rect padding_;

    bool visible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool hot_ = false;
    bool pushed_ = false;
    bool focused_ = false;
    bool handCursor_ = false;

    std::string text_;
    std::string toolTip_;
    std::string userData_;
    std::string accessibleName_;
    bool readAsOneText_ = false;
    Color bkColor_ = 0;
    std::string bkImage_;
    Color borderColor_ = 0;
    int borderSize_ = 0;
    int borderRound_ = 0;
};

}  // namespace ui::kit
