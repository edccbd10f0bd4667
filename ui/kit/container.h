#pragma once
// Controls that hold controls: the child list, inset and child padding; the layouts place the children.

#include <memory>
#include <vector>

#include "ui/kit/control.h"
#include "ui/kit/text_style.h"

namespace ui::kit {

class Container : public Control {
  public:
    explicit Container(std::string className = "Container");
    ~Container() override;

    // Takes the child; returns it (null when `child` was null).
    Control* add(std::unique_ptr<Control> child);
    Control* insertAt(size_t index, std::unique_ptr<Control> child);
    // Destroys the child; false when it is not a direct child.
    bool remove(Control* child);
    size_t count() const { return children_.size(); }
    Control* itemAt(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    int indexOf(const Control* child) const;
    // The first control named `name` in this subtree (this one included), depth first.
    Control* find(std::string_view name);
    // Every control named `name` in this subtree, in tree order (a name may repeat across pages).
    void findAll(std::string_view name, std::vector<Control*>& out);

    const Rect& inset() const { return inset_; }
    int childPadding() const { return childPadding_; }

    void attach(Window* window, Container* parent) override;
    void setRect(const Rect& rect) override;
    bool setAttribute(std::string_view name, std::string_view value) override;
    void paint(Painter& painter) override;
    Control* hitTest(Point p) override;

  protected:
    // Places the non-floating visible children inside `area` (the rectangle less the inset).
    virtual void layoutChildren(const Rect& area);
    // The rectangle of a floating child inside this container.
    Rect floatRect(const Control& child) const;

    std::vector<std::unique_ptr<Control>> children_;
    // How children sit in room they leave ("childalign", "childvalign").
    HAlign childAlign_ = HAlign::Left;
    VAlign childVAlign_ = VAlign::Top;

  private:
    Rect inset_;
    int childPadding_ = 0;
    bool mouseChildren_ = true;
};

class VerticalLayout : public Container {
  public:
    VerticalLayout() : Container("VerticalLayout") {}

  protected:
    void layoutChildren(const Rect& area) override;
};

class HorizontalLayout : public Container {
  public:
    HorizontalLayout() : Container("HorizontalLayout") {}

  protected:
    void layoutChildren(const Rect& area) override;
};

// Shows one child at a time, filling the layout.
class TabLayout : public Container {
  public:
    TabLayout() : Container("TabLayout") {}

    int currentIndex() const { return current_; }
    // Shows child `index` and hides the others; false when out of range.
    bool selectItem(int index);
    bool setAttribute(std::string_view name, std::string_view value) override;

  protected:
    void layoutChildren(const Rect& area) override;

  private:
    int current_ = 0;
};

}  // namespace ui::kit
