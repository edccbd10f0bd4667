#include "ui/kit/container.h"

#include "ui/kit/attribute_values.h"
#include "ui/kit/painter.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

int clampSize(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

Container::Container(std::string className) : Control(std::move(className)) {}

Container::~Container() = default;

Control* Container::add(std::unique_ptr<Control> child) {
    return insertAt(children_.size(), std::move(child));
}

Control* Container::insertAt(size_t index, std::unique_ptr<Control> child) {
    if (!child)
        return nullptr;
    Control* raw = child.get();
    children_.insert(children_.begin() + static_cast<long>(std::min(index, children_.size())),
                     std::move(child));
    raw->attach(window(), this);
    needParentUpdate();
    return raw;
}

bool Container::remove(Control* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != child)
            continue;
        children_.erase(it);
        needParentUpdate();
        return true;
    }
    return false;
}

int Container::indexOf(const Control* child) const {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child)
            return static_cast<int>(i);
    }
    return -1;
}

Control* Container::find(std::string_view name) {
    if (this->name() == name)
        return this;
    for (auto& child : children_) {
        if (auto* container = dynamic_cast<Container*>(child.get())) {
            if (Control* found = container->find(name))
                return found;
        } else if (child->name() == name) {
            return child.get();
        }
    }
    return nullptr;
}

void Container::attach(Window* window, Container* parent) {
    Control::attach(window, parent);
    for (auto& child : children_)
        child->attach(window, this);
}

void Container::setRect(const Rect& rect) {
    Control::setRect(rect);
    Rect area = rect_.deflated(inset_);
    if (area.right < area.left)
        area.right = area.left;
    if (area.bottom < area.top)
        area.bottom = area.top;
    for (auto& child : children_) {
        if (child->isVisible() && child->isFloat())
            child->setRect(floatRect(*child));
    }
    layoutChildren(area);
}

Rect Container::floatRect(const Control& child) const {
    Point at = child.floatPosition();
    Size size = child.fixedSize();
    // A negative position counts from the right or bottom edge.
    int left = at.x >= 0 ? rect_.left + at.x : rect_.right + at.x;
    int top = at.y >= 0 ? rect_.top + at.y : rect_.bottom + at.y;
    return {left, top, left + size.width, top + size.height};
}

void Container::layoutChildren(const Rect& area) {
    for (auto& child : children_) {
        if (!child->isVisible() || child->isFloat())
            continue;
        child->setRect(area.deflated(child->padding()));
    }
}

bool Container::setAttribute(std::string_view name, std::string_view value) {
    if (name == "inset") {
        Rect r = parseRect(value);
        inset_ = {scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom)};
    } else if (name == "childpadding") {
        childPadding_ = std::clamp(scaled(parseInt(value)), 0, 16384);
    } else if (name == "mousechild") {
        mouseChildren_ = parseBool(value);
    } else if (name == "vscrollbar" || name == "hscrollbar" || name == "childalign" ||
               name == "childvalign") {
        // Accepted without effect: nothing in this kit scrolls.
    } else {
        return Control::setAttribute(name, value);
    }
    return true;
}

void Container::paint(Painter& painter) {
    Control::paint(painter);
    Rect clip = painter.clipBox().intersected(rect_);
    if (clip.isEmpty())
        return;
    painter.pushClip(rect_);
    for (auto& child : children_) {
        if (!child->isVisible() || child->rect().intersected(clip).isEmpty())
            continue;
        child->paint(painter);
    }
    painter.popClip();
}

Control* Container::hitTest(Point p) {
    if (!isVisible() || !rect_.contains(p))
        return nullptr;
    if (mouseChildren_) {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            if (Control* hit = (*it)->hitTest(p))
                return hit;
        }
    }
    return isMouseEnabled() ? this : nullptr;
}

void VerticalLayout::layoutChildren(const Rect& area) {
    int fixedTotal = 0;
    int adjustable = 0;
    int placed = 0;
    Size available{area.width(), area.height()};
    for (auto& child : children_) {
        if (!child->isVisible() || child->isFloat())
            continue;
        Size wanted = child->estimateSize(available);
        if (wanted.height == 0) {
            ++adjustable;
        } else {
            fixedTotal += clampSize(wanted.height, child->minSize().height, child->maxSize().height);
        }
        fixedTotal += child->padding().top + child->padding().bottom;
        ++placed;
    }
    if (placed > 1)
        fixedTotal += childPadding() * (placed - 1);
    int expand = adjustable > 0 ? std::max(0, area.height() - fixedTotal) / adjustable : 0;
    int y = area.top;
    for (auto& child : children_) {
        if (!child->isVisible() || child->isFloat())
            continue;
        const Rect& pad = child->padding();
        Size wanted = child->estimateSize(available);
        int height = clampSize(wanted.height == 0 ? expand : wanted.height, child->minSize().height,
                               child->maxSize().height);
        int room = std::max(0, area.width() - pad.left - pad.right);
        int width = wanted.width == 0 ? room : std::min(wanted.width, room);
        width = clampSize(width, child->minSize().width, child->maxSize().width);
        child->setRect(
            {area.left + pad.left, y + pad.top, area.left + pad.left + width, y + pad.top + height});
        y += pad.top + height + pad.bottom + childPadding();
    }
}

void HorizontalLayout::layoutChildren(const Rect& area) {
    int fixedTotal = 0;
    int adjustable = 0;
    int placed = 0;
    Size available{area.width(), area.height()};
    for (auto& child : children_) {
        if (!child->isVisible() || child->isFloat())
            continue;
        Size wanted = child->estimateSize(available);
        if (wanted.width == 0) {
            ++adjustable;
        } else {
            fixedTotal += clampSize(wanted.width, child->minSize().width, child->maxSize().width);
        }
        fixedTotal += child->padding().left + child->padding().right;
        ++placed;
    }
    if (placed > 1)
        fixedTotal += childPadding() * (placed - 1);
    int expand = adjustable > 0 ? std::max(0, area.width() - fixedTotal) / adjustable : 0;
    int x = area.left;
    for (auto& child : children_) {
        if (!child->isVisible() || child->isFloat())
            continue;
        const Rect& pad = child->padding();
        Size wanted = child->estimateSize(available);
        int width = clampSize(wanted.width == 0 ? expand : wanted.width, child->minSize().width,
                              child->maxSize().width);
        int room = std::max(0, area.height() - pad.top - pad.bottom);
        int height = wanted.height == 0 ? room : std::min(wanted.height, room);
        height = clampSize(height, child->minSize().height, child->maxSize().height);
        child->setRect({x + pad.left, area.top + pad.top, x + pad.left + width, area.top + pad.top + height});
        x += pad.left + width + pad.right + childPadding();
    }
}

bool TabLayout::selectItem(int index) {
    if (index < 0 || index >= static_cast<int>(children_.size()))
        return false;
    current_ = index;
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->setVisible(static_cast<int>(i) == index);
    needParentUpdate();
    return true;
}

bool TabLayout::setAttribute(std::string_view name, std::string_view value) {
    if (name == "selectedid") {
        current_ = std::max(0, parseInt(value));
        return true;
    }
    return Container::setAttribute(name, value);
}

void TabLayout::layoutChildren(const Rect& area) {
    for (size_t i = 0; i < children_.size(); ++i) {
        Control& child = *children_[i];
        if (static_cast<int>(i) != current_ || !child.isVisible())
            continue;
        child.setRect(child.isFloat() ? floatRect(child) : area.deflated(child.padding()));
    }
}

}  // namespace ui::kit
