// A window's input: pointer events to the control under the pointer (or the one holding the button), and
// the keyboard's focus order, default button and keys.

#include <algorithm>

#include "ui/kit/native_window.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

// Collects the visible controls depth-first, each parent before its items, so the list is in tree
// order; an invisible control is dropped with its whole subtree, because its items are never
// visited.
void collectShown(Control* control, std::vector<Control*>& out) {
    if (!control->isVisible())
        return;
    out.push_back(control);
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (size_t i = 0; i < container->count(); ++i)
            collectShown(container->itemAt(i), out);
    }
}

}  // namespace

// Lays out first so the hit test uses current geometry; returns null when the window has no root.
Control* Window::controlAt(Point p) {
    layoutIfNeeded();
    return root_ ? root_->hitTest(p) : nullptr;
}

void Window::dispatch(Control* control, const Event& e) {
    if (control)
        control->event(e);
}

void Window::mouseMove(Point p) {
    assertOwnerThread();
    // Keeps its own copy of the shared alive flag, so the flag can still be read after a handler
    // has destroyed the window; each check after a dispatch returns before members of a freed
    // window are touched.
    auto alive = alive_;
    Control* hit = controlAt(p);
    // While the left button holds capture, every move goes to the capturing control alone and
    // hover_ is left as it was, even when the pointer is over another control.
    if (capture_) {
        dispatch(capture_, {EventType::MouseMove, p});
        return;
    }
    // hover_ is switched before MouseLeave is sent, so the leaving control's handler already sees
    // the new hover. A disabled control still becomes hover_ and gets MouseMove, but gets no
    // MouseEnter.
    if (hit != hover_) {
        Control* old = hover_;
        hover_ = hit;
        dispatch(old, {EventType::MouseLeave, p});
        if (!*alive)
            return;
        if (hover_ && hover_->isEnabled())
            dispatch(hover_, {EventType::MouseEnter, p});
        if (!*alive)
            return;
    }
    if (hover_)
        dispatch(hover_, {EventType::MouseMove, p});
}

void Window::mouseDown(Point p, MouseButton button) {
    assertOwnerThread();
    auto alive = alive_;
    // focusMark_ is set by keyboard focus moves; any press clears it and repaints the current key
    // target so its keyboard focus look goes away.
    if (focusMark_) {
        focusMark_ = false;
        if (Control* target = keyTarget())
            target->invalidate();
    }
    Control* hit = controlAt(p);
    if (!hit) {
        setFocus(nullptr);
        return;
    }
    // A press on a control that does not take focus clears focus rather than leaving it on the
    // previous control.
    setFocus(hit->takesFocus() ? hit : nullptr);
    if (!*alive || !hit)
        return;
    // Only the left button captures, so the matching mouseUp reaches the pressed control even when
    // the button is released elsewhere.
    if (button == MouseButton::Left)
        capture_ = hit;
    dispatch(hit, {EventType::ButtonDown, p, button});
}

void Window::mouseUp(Point p, MouseButton button) {
    assertOwnerThread();
    // A left release goes to the captured control, or to nothing when the press hit nothing; other
    // buttons go to the control under the pointer.
    Control* target = button == MouseButton::Left ? capture_ : controlAt(p);
    if (button == MouseButton::Left)
        capture_ = nullptr;
    dispatch(target, {EventType::ButtonUp, p, button});
}

void Window::mouseDoubleClick(Point p, MouseButton button) {
    Control* hit = controlAt(p);
    if (button == MouseButton::Left)
        capture_ = hit;
    dispatch(hit, {EventType::DoubleClick, p, button});
}

void Window::mouseLeave() {
    // During a drag, the pointer leaving the window changes nothing, and hover_ stays set.
    if (capture_)
        return;
    Control* old = hover_;
    hover_ = nullptr;
    dispatch(old, {EventType::MouseLeave, {}});
}

void Window::setFocus(Control* control) {
    if (control == focus_)
        return;
    auto alive = alive_;
    Control* old = focus_;
    focus_ = control;
    dispatch(old, {EventType::KillFocus, {}});
    if (!*alive)
        return;
    // The KillFocus handler may move focus itself; SetFocus is sent only if focus_ is still the
    // requested control, so that nested change is kept. A null control makes the dispatch do
    // nothing.
    if (focus_ == control)
        dispatch(control, {EventType::SetFocus, {}});
}

std::vector<Control*> Window::shownControls() const {
    std::vector<Control*> shown;
    if (root_)
        collectShown(root_.get(), shown);
    return shown;
}

// The tab order is the tree order of visible, enabled, focus-taking controls. With 3 in the order
// and the current at index 2, forward gives (2+1)%3=0; backward from index 0 gives (0+3-1)%3=2.
// When the current target is not in the order, forward starts at the first and backward at the
// last.
bool Window::moveFocus(bool forward) {
    std::vector<Control*> order;
    for (Control* control : shownControls()) {
        if (control->takesFocus() && control->isEnabled())
            order.push_back(control);
    }
    if (order.empty())
        return false;
    // The starting point is the key target, which may be the default button rather than the
    // focused control.
    Control* current = keyTarget();
    auto at = std::find(order.begin(), order.end(), current);
    size_t index = 0;
    if (at == order.end()) {
        index = forward ? 0 : order.size() - 1;
    } else {
        size_t current = static_cast<size_t>(at - order.begin());
        index = forward ? (current + 1) % order.size() : (current + order.size() - 1) % order.size();
    }
    // Marks the focus as moved by keyboard and repaints both the old and the new target, so the
    // mark moves between them.
    focusMark_ = true;
    if (current)
        current->invalidate();
    Control* next = order[index];
    setFocus(next);
    next->invalidate();
    if (native_)
        native_->focusControl(next);
    return true;
}

bool Window::keyDown(Key key) {
    assertOwnerThread();
    layoutIfNeeded();
    switch (key) {
        case Key::Tab:
        case Key::BackTab:
            return moveFocus(key == Key::Tab);
        case Key::Space:
            // Space acts only on the focused control, and only while it is shown in the window.
            return focus_ && focus_->isShownInWindow() && focus_->keyActivate();
        case Key::Enter: {
            if (focus_ && focus_->isShownInWindow() && focus_->keyActivate())
                return true;
            Control* primary = keyTarget();
            // Falls back to the key target (the default button when focus is unusable); the check
            // against focus_ keeps a control that already declined from being asked a second time.
            return primary && primary != focus_ && primary->keyActivate();
        }
        case Key::Escape: {
            Control* close = findControl("closebtn");
            if (close && close->isShownInWindow() && close->keyActivate())
                return true;
            // Escape is always reported as handled: the close button is activated when possible,
            // and otherwise the window is asked to close.
            requestClose();
            return true;
        }
    }
    return false;
}

void Window::setDefaultButton(Control* button) {
    defaultControl_ = button;
}

// Tries, in order, the focused control, the explicit default control, then for each name in
// defaultButtons_ the first usable control with that name; a control must be shown and enabled to
// count.
Control* Window::keyTarget() const {
    auto usable = [](Control* c) { return c && c->isShownInWindow() && c->isEnabled(); };
    if (usable(focus_))
        return focus_;
    if (usable(defaultControl_))
        return defaultControl_;
    for (const std::string& name : defaultButtons_) {
        for (Control* c : findAllControls(name)) {
            if (usable(c))
                return c;
        }
    }
    return nullptr;
}

}  // namespace ui::kit
