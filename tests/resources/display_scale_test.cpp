/*
 * Runs decideDisplayScale over a table of screen heights and DPI values. Each case checks the
 * factor, the font offset, and that scaling() is true just when the factor exceeds 1. Cases are
 * named by height and DPI, such as 1080px96dpi, so a failing row is easy to find.
 */
#include "ui/resources/display_scale.h"

#include <gtest/gtest.h>

#include <string>

namespace ui::resources {
namespace {

struct ScaleCase {
    int height;
    int dpi;
    float factor;
    int fontOffset;
};

std::string nameOf(const ScaleCase& c) {
    return std::to_string(c.height) + "px" + std::to_string(c.dpi) + "dpi";
}

// Google Test calls this to print a parameter, so failure messages show the case name instead of
// raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << nameOf(c);
}

class DisplayScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DisplayScaleTest, Decides) {
    const ScaleCase& c = GetParam();
    const DisplayScale scale = decideDisplayScale(c.height, c.dpi);
    EXPECT_EQ(scale.factor, c.factor) << c.height << " px, " << c.dpi << " dpi";
    EXPECT_EQ(scale.fontOffset, c.fontOffset) << c.height << " px, " << c.dpi << " dpi";
    EXPECT_EQ(scale.scaling(), c.factor > 1.0f);
}

// The rows mark the boundaries. At 1080 px, 96 and 0 dpi stay at 1.0 while 97 dpi already gives
// 1.5. At 1440 px, 145 dpi gives 2.0 but 144 gives 1.5. A height of 1050 stays at 1.0 even at 288
// dpi.
INSTANTIATE_TEST_SUITE_P(Table, DisplayScaleTest,
                         ::testing::Values(ScaleCase{1200, 144, 1.5f, 3}, ScaleCase{2160, 192, 2.0f, 6},
                                           ScaleCase{1050, 192, 1.0f, 0}, ScaleCase{1050, 288, 1.0f, 0},
                                           ScaleCase{1080, 96, 1.0f, 0}, ScaleCase{1080, 0, 1.0f, 0},
                                           ScaleCase{1080, 97, 1.5f, 3}, ScaleCase{1080, 192, 1.5f, 3},
                                           ScaleCase{1439, 240, 1.5f, 3}, ScaleCase{1440, 145, 2.0f, 6},
                                           ScaleCase{1440, 144, 1.5f, 3}, ScaleCase{2160, 120, 1.5f, 3}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace ui::resources
