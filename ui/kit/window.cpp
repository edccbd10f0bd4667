/*
 * Drives a control tree built from layout XML through layout passes, painting, fonts,
 * notifications, timers and deferred tasks, with an optional native screen window made by
 * create(). Deferred work goes through the executor, keyed by this window, so the destructor can
 * cancel it. Handlers that may delete the window run only after a shared alive flag has been
 * copied, and the caller checks that flag before touching members again. Raw control pointers
 * (hover, capture, focus, the default button, timers and pending repaints) are dropped by
 * forgetControl.
 */
#include "ui/kit/window.h"

#include <utility>

#include "base/log/log.h"
#include "base/tasks/thread_check.h"
#include "ui/kit/attribute_values.h"
#include "ui/kit/button.h"
#include "ui/kit/edit.h"
#include "ui/kit/executor.h"
#include "ui/kit/layout_parser.h"
#include "ui/kit/markup.h"
#include "ui/kit/native_window.h"
#include "ui/kit/painter.h"
#include "ui/kit/skin_state.h"

namespace ui::kit {
namespace {

// How long deferred work waits for a first frame that does not come; a frame normally comes within a
// few hundred milliseconds, and work run sooner only costs the first frame some time.
constexpr unsigned kFirstFrameWaitMs = 2000;

// Walks the subtree depth first and collects the options whose group equals `group`. An option
// that is also a container still has its children searched.
void collectOptions(Control* control, const std::string& group, std::vector<Option*>& out) {
    if (auto* option = dynamic_cast<Option*>(control); option && option->group() == group)
        out.push_back(option);
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (size_t i = 0; i < container->count(); ++i)
            collectOptions(container->itemAt(i), group, out);
    }
}

// True when ancestor is the control itself or sits on its parent chain.
bool isWithin(const Control* control, const Control* ancestor) {
    for (const Control* c = control; c; c = c->parent()) {
        if (c == ancestor)
            return true;
    }
    return false;
}

// Pushes every edit in the subtree to the native window, hidden ones included.
void syncEdits(Control* control, NativeWindow& native) {
    if (auto* edit = dynamic_cast<Edit*>(control))
        native.syncEdit(edit);
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (size_t i = 0; i < container->count(); ++i)
            syncEdits(container->itemAt(i), native);
    }
}

}  // namespace

Window::Window() = default;

// The flag goes false first, so a sendNotify or requestClose still on the stack sees the window as
// gone. Posted tasks and all timers, the first-frame fallback included, are cancelled before any
// member is released.
Window::~Window() {
    *alive_ = false;
    if (auto* runner = executor()) {
        runner->cancel(this);
        for (const auto& [key, id] : timers_)
            runner->killTimer(id);
        if (firstFrameTimer_ != 0)
            runner->killTimer(firstFrameTimer_);
    }
    timers_.clear();
    native_.reset();
    root_.reset();
}

// A missing or empty file is reported as a LayoutError for that path, and no parsing happens.
std::optional<LayoutError> Window::loadLayout(const std::string& skinFile) {
    auto bytes = readLayoutFile(skinFile);
    if (!bytes)
        return LayoutError{skinFile, "file not found or empty"};
    return loadLayoutText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                          skinFile);
}

std::optional<LayoutError> Window::loadLayoutText(std::string_view xml, const std::string& location) {
    assertOwnerThread();
    return parseLayout(xml, location, *this);
}

void Window::loadLayoutOrExit(const std::string& skinFile) {
    if (auto error = loadLayout(skinFile))
        showLayoutErrorAndExit(*error);
}

// Pointers into the old tree are cleared first, because the assignment below destroys the old
// root.
void Window::setRoot(std::unique_ptr<Control> root) {
    hover_ = capture_ = focus_ = nullptr;
    repaintAfterLayout_.clear();
    root_ = std::move(root);
    if (root_)
        root_->attach(this, nullptr);
    needLayout();
    invalidate({0, 0, size_.width, size_.height});
    if (native_ && root_)
        syncEdits(root_.get(), *native_);
}

Control* Window::findControl(std::string_view name) const {
    // Empty names never match. A root that is not a container is compared only by its own name.
    if (!root_ || name.empty())
        return nullptr;
    if (auto* container = dynamic_cast<Container*>(root_.get()))
        return container->find(name);
    return root_->name() == name ? root_.get() : nullptr;
}

std::vector<Control*> Window::findAllControls(std::string_view name) const {
    std::vector<Control*> found;
    if (!root_ || name.empty())
        return found;
    if (auto* container = dynamic_cast<Container*>(root_.get())) {
        container->findAll(name, found);
    } else if (root_->name() == name) {
        found.push_back(root_.get());
    }
    return found;
}

void Window::resize(Size size) {
    // Each side is clamped to 1..kMaxSurfaceSide, so a width of 0 or less becomes 1 before it
    // reaches the native window.
    size_ = {std::clamp(size.width, 1, kMaxSurfaceSide), std::clamp(size.height, 1, kMaxSurfaceSide)};
    needLayout();
    if (native_)
        native_->resize(size_);
}

bool Window::isInCaption(Point p) const {
    // caption_.right is an inset from the right edge, but caption_.bottom is a height from the
    // top. With caption {0,0,0,30} and width 400, x 0..399 and y 0..29 are inside.
    return p.x >= caption_.left && p.x < size_.width - caption_.right && p.y >= caption_.top &&
           p.y < caption_.bottom;
}

FontSpec Window::fontFor(int id) const {
    // A negative id means the default font. Otherwise the id is shifted by fontOffset(): id 2 with
    // offset 3 looks up 5, first in this window's fonts, then in the shared ones, then falls back
    // to the default.
    if (id < 0)
        return ownDefaultFont_.value_or(defaultFont());
    int shown = id + fontOffset();
    if (auto own = fonts_.find(shown); own != fonts_.end())
        return own->second;
    if (const FontSpec* shared = sharedFont(shown))
        return *shared;
    return ownDefaultFont_.value_or(defaultFont());
}

void Window::addFont(int id, const FontSpec& font) {
    fonts_[id] = font;
}

bool Window::setWindowAttribute(std::string_view name, std::string_view value) {
    if (name == "size") {
        Size s = parseSize(value);
        resize({scaled(s.width), scaled(s.height)});
    } else if (name == "caption") {
        caption_ = scaledRect(parseRect(value));
    } else if (name == "roundcorner") {
        // Only the width of the parsed size counts; it is scaled, then clamped to 0..1024.
        roundCorner_ = std::clamp(scaled(parseSize(value).width), 0, 1024);
    } else if (name == "shadowimage") {
        shadowImage_ = value;
    } else if (name == "bkimage") {
        bkImage_ = value;
    } else if (name == "bkcolor") {
        // A colour that does not parse becomes 0.
        bkColor_ = parseColor(value).value_or(0);
    } else if (name == "defaultbutton") {
        defaultButtons_.clear();
        // Splits on commas and skips empty pieces, so "ok,,yes" gives ok and yes. Letting at reach
        // value.size() takes in the last piece; after it, at passes the size and the loop stops.
        for (size_t at = 0; at <= value.size();) {
            size_t comma = std::min(value.find(',', at), value.size());
            if (comma > at)
                defaultButtons_.emplace_back(value.substr(at, comma - at));
            at = comma + 1;
        }
    } else if (name == "title") {
        // The screen window's title ("@key" resolved): window lists and screen readers name it by it.
        title_ = stripMarkup(resolveSkinText(std::string(value)));
    } else if (name == "defaultfontcolor") {
        defaultTextColor_ = parseColor(value).value_or(0);
    } else if (name == "sizebox" || name == "mininfo" || name == "maxinfo" || name == "showdirty" ||
               name == "layered" || name == "bktrans" || name == "alpha" || name == "opacity" ||
               name == "showshadow" || name == "shadowcorner" || name == "shadowsize" ||
               name == "shadowcolor" || name == "shadowdarkness" || name == "shadowsharpness" ||
               name == "shadowposition" || name == "disabledfontcolor" || name == "linkfontcolor" ||
               name == "linkhoverfontcolor" || name == "selectedcolor" || name == "trans" ||
               name == "noactivate" || name == "gdiplustext") {
        // Kept for compatibility: per-pixel alpha is always on here and the window is not resizable.
    } else {
        // Unknown names return false. Every listed name returns true, including the ignored ones.
        return false;
    }
    return true;
}

void Window::sendNotify(Control* sender, const std::string& type) {
    assertOwnerThread();
    Notification n{type, sender, sender ? sender->name() : std::string()};
    // The flag is copied before the handler runs because the handler may delete this Window; if it
    // does, no member is touched and the default handling is skipped.
    auto alive = alive_;
    bool handled = notifyHandler_ && notifyHandler_(n);
    if (!*alive || handled)
        return;
    defaultNotify(n);
}

bool Window::defaultNotify(const Notification& n) {
    // Only clicks on the four caption buttons, matched by name, get default handling.
    if (n.type != "click")
        return false;
    if (n.senderName == "closebtn") {
        close();
    } else if (n.senderName == "minbtn") {
        minimize();
    } else if (n.senderName == "maxbtn") {
        maximize(true);
    } else if (n.senderName == "restorebtn") {
        maximize(false);
    } else {
        return false;
    }
    return true;
}

void Window::requestClose() {
    // Closes unless the handler asks to keep the window, and does nothing at all if the handler
    // deleted it.
    auto alive = alive_;
    bool keep = closeRequestHandler_ && closeRequestHandler_();
    if (*alive && !keep)
        close();
}

bool Window::create(Window* owner) {
    assertOwnerThread();
    // A second call on a created window does nothing and reports success.
    if (native_)
        return true;
    owner_ = owner;
    // A listing paint, which also runs a pending layout, collects the first frame's images. They
    // decode while the native window is made.
    imagesAhead_ = decodeSkinImagesAhead(imagesOfNextPaint());
    native_ = NativeWindow::create(*this, owner ? owner->native_.get() : nullptr);
    if (!native_)
        return false;
    native_->setTitle(title_);
    // Edits that existed before create() get their native entries now.
    if (root_)
        syncEdits(root_.get(), *native_);
    return true;
}

void Window::show(bool activate) {
    assertOwnerThread();
    if (!native_)
        return;
    native_->show(activate);
    // The keyboard starts on the default button, so that Enter works and Tab goes on from there.
    if (activate && !focus_) {
        if (Control* target = keyTarget())
            setFocus(target);
    }
}

void Window::hide() {
    if (native_)
        native_->hide();
}

bool Window::isShown() const {
    return native_ && native_->isShown();
}

void Window::centre() {
    if (native_)
        native_->centre();
}

void Window::minimize() {
    if (native_)
        native_->minimize();
}

void Window::maximize(bool on) {
    if (native_)
        native_->maximize(on);
}

void Window::raise() {
    if (native_)
        native_->raise();
}

void Window::setWindowEnabled(bool enabled) {
    if (native_)
        native_->setEnabled(enabled);
}

void Window::setTitle(const std::string& title) {
    // The title is stored even without a screen window, so create() can apply it later.
    title_ = title;
    if (native_)
        native_->setTitle(title);
}

void Window::close() {
    assertOwnerThread();
    // Only the first close counts: closing_ is never reset, so later calls do nothing.
    if (closing_)
        return;
    closing_ = true;
    if (auto* runner = executor()) {
        // Destruction is posted under this window's key, which the destructor cancels if the
        // Window goes first. Without an executor it happens at once.
        runner->post(this, [this] { destroyNow(); });
        return;
    }
    destroyNow();
}

void Window::destroyNow() {
    LOGP("window closed: %s", title_.c_str());
    if (auto* runner = executor()) {
        for (const auto& [key, id] : timers_)
            runner->killTimer(id);
        if (firstFrameTimer_ != 0)
            runner->killTimer(firstFrameTimer_);
    }
    timers_.clear();
    native_.reset();
    // The handlers move to a local first because a handler may delete this Window; the loop then
    // touches only the local vector.
    auto handlers = std::move(destroyHandlers_);
    destroyHandlers_.clear();
    for (auto& handler : handlers)
        handler();
}

void Window::post(std::function<void()> task) {
    auto* runner = executor();
    // Without an executor the task is logged and dropped, not run inline.
    if (!runner) {
        LOGP("no executor; task dropped");
        return;
    }
    runner->post(this, std::move(task));
}

void Window::afterFirstFrame(std::function<void()> task) {
    assertOwnerThread();
    // When the window has already painted, or there is no screen window to wait for, the task is
    // posted at once.
    if (framed_ || !native_) {
        post(std::move(task));
        return;
    }
    afterFirstFrame_.push_back(std::move(task));
    auto* runner = executor();
    // One fallback timer serves every queued task; after kFirstFrameWaitMs it calls framePainted
    // as if a frame had come.
    if (firstFrameTimer_ == 0 && runner)
        firstFrameTimer_ = runner->setTimer(kFirstFrameWaitMs, [this] { framePainted(); });
}

void Window::framePainted() {
    // Runs once, so later frames and a late fallback do nothing. Queued tasks are posted in the
    // order they were added, and the queue is left empty.
    if (framed_)
        return;
    framed_ = true;
    if (firstFrameTimer_ != 0) {
        if (auto* runner = executor())
            runner->killTimer(firstFrameTimer_);
        firstFrameTimer_ = 0;
    }
    for (auto& task : std::exchange(afterFirstFrame_, {}))
        post(std::move(task));
}

bool Window::setTimer(Control* control, int id, unsigned elapseMs) {
    assertOwnerThread();
    auto* runner = executor();
    if (!runner || !control || elapseMs == 0)
        return false;
    // Re-arming the same control and id replaces the old timer instead of running both.
    killTimer(control, id);
    // The callback holds the raw control pointer; forgetControl kills this control's timers.
    int timer = runner->setTimer(elapseMs, [control, id] {
        control->event({EventType::Timer, {}, MouseButton::Left, id});
    });
    // A runner result of 0 means no timer was made, and nothing is recorded.
    if (timer == 0)
        return false;
    timers_[{control, id}] = timer;
    return true;
}

void Window::killTimer(Control* control, int id) {
    auto found = timers_.find({control, id});
    if (found == timers_.end())
        return;
    if (auto* runner = executor())
        runner->killTimer(found->second);
    timers_.erase(found);
}

void Window::needLayout() {
    // Only the first call after a pass schedules a native layout; later calls find the flag
    // already set.
    if (layoutDirty_)
        return;
    layoutDirty_ = true;
    if (native_)
        native_->scheduleLayout();
}

void Window::repaintAfterLayout(Control* control) {
    // Each control is queued once, however often it asks.
    if (std::find(repaintAfterLayout_.begin(), repaintAfterLayout_.end(), control) ==
        repaintAfterLayout_.end())
        repaintAfterLayout_.push_back(control);
    needLayout();
}

void Window::assertOwnerThread() const {
    MR_CHECK_THREAD(std::this_thread::get_id() == thread_,
                    "a kit window is used off the thread that built it");
}

void Window::layoutIfNeeded() {
    if (!layoutDirty_ || !root_)
        return;
    // The flag is cleared before setRect, so a needLayout raised during this pass marks the layout
    // dirty again and schedules another pass.
    layoutDirty_ = false;
    Rect client{0, 0, size_.width, size_.height};
    // A float root keeps its own position and fixed size; any other root fills the client area
    // minus its padding.
    if (root_->isFloat()) {
        Point at = root_->floatPosition();
        Size fixed = root_->fixedSize();
        root_->setRect({at.x, at.y, at.x + fixed.width, at.y + fixed.height});
    } else {
        root_->setRect(client.deflated(root_->padding()));
    }
    // Native entries follow their controls' places and the visibility of every ancestor.
    if (native_)
        syncEdits(root_.get(), *native_);
    // Invalidation waits until positions settle, so the rectangle repainted is the new one.
    // Controls that are not shown are skipped.
    auto landed = std::move(repaintAfterLayout_);
    repaintAfterLayout_.clear();
    for (Control* control : landed) {
        if (control->isShownInWindow())
            invalidate(control->rect());
    }
}

void Window::paint(Painter& painter) {
    assertOwnerThread();
    // get() leaves the future invalid, so the decoded images are adopted on the first paint only.
    if (imagesAhead_.valid())
        adoptSkinImages(imagesAhead_.get());
    layoutIfNeeded();
    Rect client{0, 0, size_.width, size_.height};
    // Draws the background colour, then the shadow image, then the background image, then the
    // tree, all inside the rounded client clip.
    painter.pushClip(client, roundCorner_);
    painter.fillRect(client, bkColor_);
    if (!shadowImage_.empty())
        painter.drawImage(shadowImage_, client);
    if (!bkImage_.empty())
        painter.drawImage(bkImage_, client);
    if (root_ && root_->isVisible())
        root_->paint(painter);
    painter.popClip();
}

std::vector<ImageSpec> Window::imagesOfNextPaint() {
    std::vector<ImageSpec> images;
    // The same paint runs with a Painter that records images into the vector, and it also runs any
    // pending layout.
    Painter lister(images);
    paint(lister);
    return images;
}

void Window::invalidate(const Rect& rect) {
    if (native_)
        native_->invalidate(rect);
}

void Window::forgetControl(Control* control) {
    // Removes every stored pointer to the control: the repaint queue, the native side, hover,
    // capture, focus, the default button and its timers.
    std::erase(repaintAfterLayout_, control);
    if (native_)
        native_->forgetControl(control);
    if (hover_ == control)
        hover_ = nullptr;
    if (capture_ == control)
        capture_ = nullptr;
    if (focus_ == control)
        focus_ = nullptr;
    if (defaultControl_ == control)
        defaultControl_ = nullptr;
    // erase returns the next entry, so the loop advances by itself only past the entries it keeps.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.control != control) {
            ++it;
            continue;
        }
        if (auto* runner = executor())
            runner->killTimer(it->second);
        it = timers_.erase(it);
    }
}

void Window::nativeEditGone(Edit* edit) {
    if (native_)
        native_->forgetEdit(edit);
}

void Window::controlHidden(Control* control) {
    // Whatever the hidden control holds, inside it too, lets go: no click after the release, no hot or
    // pushed look left for when it shows again.
    for (Control** held : {&hover_, &capture_}) {
        if (*held && isWithin(*held, control)) {
            (*held)->setHot(false);
            (*held)->setPushed(false);
            *held = nullptr;
        }
    }
    // Focus inside the hidden subtree is dropped through setFocus(nullptr) rather than by clearing
    // focus_ directly.
    if (focus_ && isWithin(focus_, control))
        setFocus(nullptr);
}

std::vector<Option*> Window::optionGroup(const std::string& group) const {
    // An empty tree gives an empty list; otherwise the options come in depth-first tree order.
    std::vector<Option*> options;
    if (root_)
        collectOptions(root_.get(), group, options);
    return options;
}

void Window::nativeEditChanged(Edit* edit) {
    // Without a native window there is nothing to sync, and the call does nothing.
    if (native_)
        native_->syncEdit(edit);
}

}  // namespace ui::kit
