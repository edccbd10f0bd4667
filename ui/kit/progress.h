#pragma once
// Progress: a bar whose fore image (or fore colour) covers the part value / (max − min) of it.

#include "ui/kit/label.h"

namespace ui::kit {

class Progress : public Label {
  public:
    Progress();

    bool setAttribute(std::string_view name, std::string_view value) override;
    int value() const { return value_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    // Clamped to [min, max].
    void setValue(int value);
    void setRange(int min, int max);

  protected:
    void paintStatusImage(Painter& painter) override;

  private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    bool horizontal_ = true;
    bool stretchFore_ = false;
    std::string foreImage_;
    Color foreColor_ = 0;
};

}  // namespace ui::kit
