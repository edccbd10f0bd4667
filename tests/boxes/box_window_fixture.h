#pragma once
// Boxes on a private X server with the program's own skin: a stand-in main window with its dimming
// layer "boxLayout", the quit hook recorded, real clicks through xdotool, and the DPI state per test.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/kit/window.h"

namespace boxes_test {

class BoxWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Serves the window thread for a while, or until `done` (bounded at 20 s).
    static void pump();
    static bool pumpUntil(const std::function<bool()>& done, int seconds = 20);
    // A real click on the centre of `control` of `window`.
    static void click(ui::kit::Window& window, const std::string& control);
    static void click(ui::kit::Window& window, const ui::kit::Control* control);
    // A real click at `at`, in the window's client coordinates.
    static void clickAt(ui::kit::Window& window, ui::kit::Point at);
    static bool mapped(ui::kit::Window& window);
    // Mapped top-level windows on the display.
    static int mappedToplevels();
    // Sets the display scale, its fonts and forgets decoded images.
    static void setScale(float factor);
    // Each shown text of `window` painted offscreen: its control lies in the window, the text fits its
    // control, and painting it changes pixels there. `what` names the case in failures.
    static void checkTexts(ui::kit::Window& window, const std::string& what);
    // `window` has a default button that Enter reaches at once, and it is painted with a focus ring of
    // at least two pixels whose bands stand out (3:1) against both the button and what lies around it.
    static void checkFocusRing(ui::kit::Window& window, const std::string& what);

    ui::kit::Window owner;
    bool overlayShown() const;
    std::vector<int> quitCodes;
};

}  // namespace boxes_test
