#pragma once
// A skinned window: the control tree built from a layout, its fonts, input dispatch, notifications,
// timers and posted tasks, painting; and, once create() succeeded, a real top-level window on screen.
//
// All calls on the window thread, the thread that built the Window (asserted in debug builds). Without
// create() the window lives offscreen only (tests, renders).

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/kit/container.h"
#include "ui/kit/event.h"
#include "ui/kit/image_store.h"
#include "ui/kit/layout_error.h"
#include "ui/kit/skin_context.h"

namespace ui::kit {

class Edit;
class Option;
class Painter;
class NativeWindow;

class Window {
  public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Builds the tree from a skin layout (read through the skin hooks, or from disk when absolute).
    // Unknown classes and attributes are logged and skipped; a file that cannot be read or parsed
    // returns its error and leaves the window empty.
    std::optional<LayoutError> loadLayout(const std::string& skinFile);
    std::optional<LayoutError> loadLayoutText(std::string_view xml, const std::string& location);
    // loadLayout, and on failure the error box ("Duilib") and exit code 1.
    void loadLayoutOrExit(const std::string& skinFile);

    Control* root() const { return root_.get(); }
    void setRoot(std::unique_ptr<Control> root);
    // The first control of that name, depth first.
    Control* findControl(std::string_view name) const;
    // Every control of that name, in tree order.
    std::vector<Control*> findAllControls(std::string_view name) const;
    template <typename T>
    T* find(std::string_view name) const {
        return dynamic_cast<T*>(findControl(name));
    }

    // Client size in device pixels (the layout's "size" times the DPI factor).
    Size size() const { return size_; }
    void resize(Size size);
    // The drag area: left, top insets and right inset, bottom = height from the top (as "caption").
    const Rect& caption() const { return caption_; }
    void setCaption(const Rect& caption) { caption_ = caption; }
    bool isInCaption(Point p) const;
    int roundCorner() const { return roundCorner_; }

    // The font of a control's font id (id + DPI offset): this window's own, else shared, else default.
    FontSpec fontFor(int id) const;
    void addFont(int id, const FontSpec& font);
    void setOwnDefaultFont(const FontSpec& font) { ownDefaultFont_ = font; }
    Color defaultTextColor() const { return defaultTextColor_; }

    // Window-level properties that layouts set (shadow image, background, default colours).
    bool setWindowAttribute(std::string_view name, std::string_view value);

    // Notifications: the handler returns true when it dealt with one; otherwise the kit's default
    // handling runs ("closebtn" click closes, "minbtn" minimises, "maxbtn"/"restorebtn").
    using NotifyHandler = std::function<bool(const Notification&)>;
    void setNotifyHandler(NotifyHandler handler) { notifyHandler_ = std::move(handler); }
    void sendNotify(Control* sender, const std::string& type);
    // The window manager's close button and requestClose(): the handler returns true to keep the window.
    void setCloseRequestHandler(std::function<bool()> handler) { closeRequestHandler_ = std::move(handler); }
    void requestClose();
    // Run once when the window is destroyed (after close()); a handler may delete this Window.
    void addDestroyHandler(std::function<void()> handler) { destroyHandlers_.push_back(std::move(handler)); }

    // The screen window. create() is false when there is no display.
    bool create(Window* owner = nullptr);
    bool isCreated() const { return native_ != nullptr; }
    NativeWindow* native() const { return native_.get(); }
    Window* owner() const { return owner_; }
    void show(bool activate = true);
    void hide();
    bool isShown() const;
    // Centres on the owner when there is one, else on the screen.
    void centre();
    // The screen window's client size in device pixels: once it is first laid out, then on each change.
    virtual void onSize(Size /*clientSize*/) {}
    void minimize();
    void maximize(bool on);
    void raise();
    void setWindowEnabled(bool enabled);
    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    // Closes later on the window thread (as a posted close): hides, destroys, runs the destroy handlers.
    void close();

    // Tasks to run on the window thread, dropped when the window is gone first.
    void post(std::function<void()> task);
    // Work that need not hold up the first frame: posted once the screen window has painted it (at once
    // when it has, or when there is no screen window), or after a bound when no frame comes (a window
    // started minimised is not painted); dropped when the window is gone first.
    void afterFirstFrame(std::function<void()> task);
    // For the screen window: a frame was painted.
    void framePainted();
    bool setTimer(Control* control, int id, unsigned elapseMs);
    void killTimer(Control* control, int id);

    // Input in client coordinates (the screen window calls these; tests may too).
    void mouseMove(Point p);
    void mouseDown(Point p, MouseButton button);
    void mouseUp(Point p, MouseButton button);
    void mouseDoubleClick(Point p, MouseButton button);
    void mouseLeave();
    void setFocus(Control* control);
    Control* focusedControl() const { return focus_; }
    Control* controlAt(Point p);
    // Keys: Tab and Shift+Tab move the focus through the shown, enabled controls that take it (from the
    // default button when nothing has the focus); Enter and Space activate the focused button, else Enter
    // the default button; Escape clicks "closebtn" when shown, else asks to close. False when the key did
    // nothing.
    bool keyDown(Key key);
    // The default button Enter activates: the one set here, else the first shown and enabled of the
    // names the layout's "defaultbutton" lists (comma-separated, one per page of a multi-page window).
    void setDefaultButton(Control* button);
    // What Enter acts on: the focused control while shown and enabled, else the default button.
    Control* keyTarget() const;
    // Off once the mouse was pressed, on again when a key moves the focus: while on, the key target shows
    // the focus ring, so a window opens showing what Enter does.
    bool showsFocusMark() const { return focusMark_; }
    bool showsFocusRing(const Control* control) const {
        return focusMark_ && control && keyTarget() == control;
    }
    // The shown controls in tree order (the accessible tree and the focus order walk it).
    std::vector<Control*> shownControls() const;

    // Lays out when something changed since the last pass, then paints the whole tree.
    void paint(Painter& painter);
    // The images the next paint would draw, in order (a listing pass: nothing is drawn). create() has
    // them decoded on a worker while it makes the screen window.
    std::vector<ImageSpec> imagesOfNextPaint();
    // A shown window lays out on its own before the next frame; offscreen, paint() and controlAt() do.
    void layoutIfNeeded();
    void needLayout();
    // Repaints a rectangle of the screen window.
    void invalidate(const Rect& rect);
    // Marks the layout stale and repaints the control's rectangle as the next layout pass leaves it.
    void repaintAfterLayout(Control* control);

    // For controls.
    void forgetControl(Control* control);
    void controlHidden(Control* control);
    std::vector<Option*> optionGroup(const std::string& group) const;
    void nativeEditChanged(Edit* edit);
    void nativeEditGone(Edit* edit);
    bool hasNativeEdits() const { return isCreated(); }

  private:
    void destroyNow();
    bool defaultNotify(const Notification& n);
    void dispatch(Control* control, const Event& e);
    bool moveFocus(bool forward);
    void assertOwnerThread() const;

    std::unique_ptr<Control> root_;
    std::unique_ptr<NativeWindow> native_;
    Window* owner_ = nullptr;
    std::string title_;
    Size size_{400, 300};
    Rect caption_;
    int roundCorner_ = 0;
    std::string shadowImage_;
    std::string bkImage_;
    Color bkColor_ = 0;
    std::map<int, FontSpec> fonts_;
    std::optional<FontSpec> ownDefaultFont_;
    Color defaultTextColor_ = 0;
    bool layoutDirty_ = true;
    std::vector<Control*> repaintAfterLayout_;

    std::thread::id thread_ = std::this_thread::get_id();
    std::vector<std::string> defaultButtons_;
    Control* defaultControl_ = nullptr;
    bool focusMark_ = true;
    Control* hover_ = nullptr;
    Control* capture_ = nullptr;
    Control* focus_ = nullptr;

    NotifyHandler notifyHandler_;
    std::function<bool()> closeRequestHandler_;
    std::vector<std::function<void()>> destroyHandlers_;
    bool closing_ = false;

    struct TimerKey {
        Control* control;
        int id;
        bool operator<(const TimerKey& o) const {
            return control != o.control ? control < o.control : id < o.id;
        }
    };
    std::map<TimerKey, int> timers_;
    bool framed_ = false;
    int firstFrameTimer_ = 0;
    std::vector<std::function<void()>> afterFirstFrame_;
    // The images of the first paint, decoding while the screen window is made.
    std::future<DecodedSkinImages> imagesAhead_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui::kit
