/*
 * Holds a control's children as owned pointers and lays them out. setRect stores the rectangle,
 * places floating children by their own position and size, and passes the rectangle less the inset
 * to the virtual layoutChildren. There, the base class stretches each child over the area, the
 * vertical and horizontal layouts stack them through stackChildren, and TabLayout fills it with
 * the current child only. Adding or removing a child asks the parent for a new layout. Painting
 * walks the children in order and hit testing in reverse.
 */
#include "ui/kit/container.h"

#include "ui/kit/attribute_values.h"
#include "ui/kit/painter.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

// When low exceeds high, low wins.
int clampSize(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

enum class Axis { Horizontal, Vertical };

// Swaps x and y for a vertical stack, so that one algorithm can lay out along x; swapping twice
// gives the original back.
Rect alongAxis(const Rect& r, Axis axis) {
    return axis == Axis::Vertical ? Rect{r.top, r.left, r.bottom, r.right} : r;
}

Size alongAxis(Size s, Axis axis) {
    return axis == Axis::Vertical ? Size{s.height, s.width} : s;
}

// Where leftover room goes: 0 before the children, 0.5 around them, 1 after them.
double alignAlong(Axis axis, HAlign align, VAlign valign) {
    // A horizontal axis reads the horizontal alignment and a vertical axis the vertical one;
    // "right" along a horizontal stack gives 1.0.
    if (axis == Axis::Horizontal)
        return align == HAlign::Center ? 0.5 : align == HAlign::Right ? 1.0 : 0.0;
    return valign == VAlign::Center ? 0.5 : valign == VAlign::Bottom ? 1.0 : 0.0;
}

// Places the non-floating visible children one after another along `axis`, `gap` apart: children
// that want no length share what the others leave (the last of them takes the odd pixels); when none
// does, the leftover room is placed by the child alignment. Across the axis each fills the area unless
// it wants less, and then sits where the child alignment puts it.
void stackChildren(const std::vector<std::unique_ptr<Control>>& children, const Rect& realArea, int gap,
                   Axis axis, HAlign childAlign, VAlign childVAlign) {
    // estimateSize gets the real, unswapped size; its answer is swapped afterwards.
    const Size available{realArea.width(), realArea.height()};
    const Rect area = alongAxis(realArea, axis);
    const Axis across = axis == Axis::Horizontal ? Axis::Vertical : Axis::Horizontal;
    const double alongShare = alignAlong(axis, childAlign, childVAlign);
    const double acrossShare = alignAlong(across, childAlign, childVAlign);
    int fixedTotal = 0;
    int adjustable = 0;
    int placed = 0;
    // The first pass sums what fixed children need (their wanted length clamped to min and max),
    // every child's padding and the gaps. For an area 300 wide with gap 10 and children wanting
    // 50, 70 and 0, fixedTotal is 50 + 70 + 20 = 140, leaving 160 for the flexible one.
    for (const auto& child : children) {
        if (!child->isVisible() || child->isFloat())
            continue;
        Size wanted = alongAxis(child->estimateSize(available), axis);
        Rect pad = alongAxis(child->padding(), axis);
        if (wanted.width == 0) {
            ++adjustable;
        } else {
            fixedTotal += clampSize(wanted.width, alongAxis(child->minSize(), axis).width,
                                    alongAxis(child->maxSize(), axis).width);
        }
        fixedTotal += pad.left + pad.right;
        ++placed;
    }
    if (placed > 1)
        fixedTotal += gap * (placed - 1);
    // Leftover never goes below 0, so an overfull stack runs past the area's end rather than
    // shrinking its fixed children.
    const int leftover = std::max(0, area.width() - fixedTotal);
    const int expand = adjustable > 0 ? leftover / adjustable : 0;
    // With two flexible children and 161 left, each gets 80 and the last also takes the odd 1,
    // making 81.
    int oddPixels = adjustable > 0 ? leftover % adjustable : 0;
    int flexibleLeft = adjustable;
    // Alignment shifts the start only when no child is flexible, since flexible children use up
    // all the leftover: with 100 left and centre alignment, the stack starts 50 in.
    int x = area.left + (adjustable == 0 ? static_cast<int>(leftover * alongShare) : 0);
    for (const auto& child : children) {
        if (!child->isVisible() || child->isFloat())
            continue;
        Rect pad = alongAxis(child->padding(), axis);
        Size wanted = alongAxis(child->estimateSize(available), axis);
        Size low = alongAxis(child->minSize(), axis);
        Size high = alongAxis(child->maxSize(), axis);
        int length = wanted.width;
        if (length == 0) {
            // flexibleLeft counts down, so only the last flexible child adds oddPixels. The share
            // is then clamped to min and max, and any excess that clamping cuts off is not given
            // to other children.
            length = expand + (--flexibleLeft == 0 ? oddPixels : 0);
        }
        int width = clampSize(length, low.width, high.width);
        int room = std::max(0, area.height() - pad.top - pad.bottom);
        // Across the axis, a child wanting 0 fills the room inside its padding; others take at
        // most the room, then min and max apply. Spare room is split by acrossShare: with room 40,
        // height 20 and centre alignment, the child sits 10 below its padding.
        int height = wanted.height == 0 ? room : std::min(wanted.height, room);
        height = clampSize(height, low.height, high.height);
        int top = area.top + pad.top + static_cast<int>(std::max(0, room - height) * acrossShare);
        // Swapping back gives real coordinates for vertical stacks.
        child->setRect(alongAxis({x + pad.left, top, x + pad.left + width, top + height}, axis));
        // The gap after the last child is added here too, but it was not counted in fixedTotal and
        // moves nothing.
        x += pad.left + width + pad.right + gap;
    }
}

}  // namespace

Container::Container(std::string className) : Control(std::move(className)) {}

Container::~Container() = default;

Control* Container::add(std::unique_ptr<Control> child) {
    return insertAt(children_.size(), std::move(child));
}

// An index past the end appends. The returned pointer stays owned by children_; the child is
// attached to this container's window before the layout request.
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

// Erasing the unique_ptr destroys the child; only direct children are searched.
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

// A container child checks its own name first and then its subtree, so a match deep inside an
// earlier child beats a later sibling.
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

void Container::findAll(std::string_view name, std::vector<Control*>& out) {
    if (this->name() == name)
        out.push_back(this);
    for (auto& child : children_) {
        if (auto* container = dynamic_cast<Container*>(child.get())) {
            container->findAll(name, out);
        } else if (child->name() == name) {
            out.push_back(child.get());
        }
    }
}

// Every child gets the same window and this container as parent, recursively through nested
// containers.
void Container::attach(Window* window, Container* parent) {
    Control::attach(window, parent);
    for (auto& child : children_)
        child->attach(window, this);
}

void Container::setRect(const Rect& rect) {
    Control::setRect(rect);
    // When the inset exceeds the rectangle, the area shrinks to zero size, so layouts never see a
    // negative width.
    Rect area = rect_.deflated(inset_);
    if (area.right < area.left)
        area.right = area.left;
    if (area.bottom < area.top)
        area.bottom = area.top;
    for (auto& child : children_) {
        // Floating children are placed against the full rectangle, not the inset area, and before
        // layoutChildren; hidden ones are skipped.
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

// The base layout does not stack: each child covers the whole area less its own padding, so the
// children overlap.
void Container::layoutChildren(const Rect& area) {
    for (auto& child : children_) {
        if (!child->isVisible() || child->isFloat())
            continue;
        child->setRect(area.deflated(child->padding()));
    }
}

bool Container::setAttribute(std::string_view name, std::string_view value) {
    if (name == "inset") {
        inset_ = scaledRect(parseRect(value));
    } else if (name == "childpadding") {
        // The value is scaled, then clamped to 0..kMaxSurfaceSide, so a negative value means no
        // gap.
        childPadding_ = std::clamp(scaled(parseInt(value)), 0, kMaxSurfaceSide);
    } else if (name == "mousechild") {
        mouseChildren_ = parseBool(value);
    } else if (name == "childalign") {
        // Any value other than those named falls back to left, and to top for childvalign.
        childAlign_ = value == "center" ? HAlign::Center : value == "right" ? HAlign::Right : HAlign::Left;
    } else if (name == "childvalign") {
        childVAlign_ = value == "vcenter" || value == "center" ? VAlign::Center
                       : value == "bottom"                     ? VAlign::Bottom
                                                               : VAlign::Top;
    } else if (name == "vscrollbar" || name == "hscrollbar") {
        // Accepted without effect: nothing in this kit scrolls.
    } else {
        return Control::setAttribute(name, value);
    }
    return true;
}

void Container::paint(Painter& painter) {
    Control::paint(painter);
    // Children are skipped entirely when the container lies outside the clip. pushClip keeps them
    // inside rect_ and must pair with the popClip below.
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
        // Later children paint over earlier ones, so they are tested first. With mouseChildren_
        // off, the container takes the point itself; if it is not mouse enabled, it returns null
        // instead.
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            if (Control* hit = (*it)->hitTest(p))
                return hit;
        }
    }
    return isMouseEnabled() ? this : nullptr;
}

void VerticalLayout::layoutChildren(const Rect& area) {
    stackChildren(children_, area, childPadding(), Axis::Vertical, childAlign_, childVAlign_);
}

void HorizontalLayout::layoutChildren(const Rect& area) {
    stackChildren(children_, area, childPadding(), Axis::Horizontal, childAlign_, childVAlign_);
}

// An out-of-range index leaves everything unchanged; otherwise exactly one child is made visible.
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
    // Only the index is set, with negatives becoming 0; the children's visibility is left as it
    // is, and layoutChildren places the child at that index only if it is visible.
    if (name == "selectedid") {
        current_ = std::max(0, parseInt(value));
        return true;
    }
    return Container::setAttribute(name, value);
}

void TabLayout::layoutChildren(const Rect& area) {
    for (size_t i = 0; i < children_.size(); ++i) {
        Control& child = *children_[i];
        // Other children keep whatever rectangle they last had; a floating current child gets its
        // float rectangle.
        if (static_cast<int>(i) != current_ || !child.isVisible())
            continue;
        child.setRect(child.isFloat() ? floatRect(child) : area.deflated(child.padding()));
    }
}

}  // namespace ui::kit
