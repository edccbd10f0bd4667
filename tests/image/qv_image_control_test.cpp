/*
 * Tests QVImageControl: the static band calculation, then the control loaded from a layout in a 96
 * × 96 window and rendered offscreen. With image mode on, a loaded PNG becomes a source image; a
 * scaled copy is made only on the first render, and a new load discards it. Failed loads switch
 * image mode off; with image mode off the path is an ordinary background. Left presses and double
 * clicks on an enabled control notify "click".
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/kit/skin_folder.h"
#include "ui/image/qv_image_control.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/window.h"

using namespace ui::kit;

namespace {

TEST(QVImageControlBand, CutsACentredBandOfTheControlsAspect) {
    // w × h is the image, cw × ch the control; top and rows are the expected band of image rows.
    struct Case {
        int w, h, cw, ch, top, rows;
    } cases[] = {
        {256, 256, 96, 96, 0, 256},    // square into square: the whole image
        {300, 600, 96, 96, 150, 300},  // portrait: the middle rows
        {600, 300, 96, 96, 0, 300},    // landscape: limited to the height, squeezed
        {100, 100, 100, 50, 25, 50},  {100, 100, 0, 50, 0, 100},
    };
    for (const auto& c : cases) {
        auto band = QVImageControl::bandFor(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(band.top, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(band.rows, c.rows) << c.w << "x" << c.h;
    }
}

class QVImageControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Static, so the factory is registered once per process even though SetUp runs before
        // every test.
        static bool registered = false;
        if (!registered)
            registerQVImageControlFactory();
        registered = true;
        ASSERT_FALSE(window.loadLayoutText(R"(<Window size="96,96"><VerticalLayout>
            <QVImageControl name="icon" float="true" pos="0,0,96,96"/>
            <qvimagecontrol name="lower"/></VerticalLayout></Window>)",
                                           "icon.xml"));
        icon = window.find<QVImageControl>("icon");
        ASSERT_NE(icon, nullptr);
        // Image mode on, so _setBkImage loads the file as the source image rather than as the
        // ordinary background.
        icon->setImageMode(true);
    }
    std::string file(const std::string& name) { return skin.path() + "/" + name; }

    kit_test::SkinFolder skin;
    Window window;
    QVImageControl* icon = nullptr;
};

TEST_F(QVImageControlTest, TheClassNameIsExact) {
    EXPECT_EQ(window.findControl("lower"), nullptr);
}

TEST_F(QVImageControlTest, APortraitImageShowsItsMiddleBandUndistorted) {
    // 300 × 600: red top quarter, green middle half, blue bottom quarter.
    skin.writePng("portrait.png", 300, 600, [](int, int y) -> std::uint32_t {
        // Rows 0–149 red, 150–449 green, 450–599 blue; the centred 300-row band is rows 150–449,
        // so both the top and bottom rows rendered are green.
        return y < 150 ? 0xFFFF0000 : y < 450 ? 0xFF00FF00 : 0xFF0000FF;
    });
    icon->_setBkImage(file("portrait.png"));
    EXPECT_TRUE(icon->hasSourceImage());
    EXPECT_FALSE(icon->hasScaledImage()) << "resampling waits for the first paint";
    Bitmap b = renderWindow(window);
    EXPECT_TRUE(icon->hasScaledImage());
    EXPECT_EQ(b.pixelAt(48, 2), 0xFF00FF00u);
    EXPECT_EQ(b.pixelAt(48, 93), 0xFF00FF00u);
}

TEST_F(QVImageControlTest, ALandscapeImageIsSqueezedWhole) {
    skin.writePng("wide.png", 600, 300,
                  [](int x, int) -> std::uint32_t { return x < 300 ? 0xFFFF0000 : 0xFF0000FF; });
    icon->_setBkImage(file("wide.png"));
    Bitmap b = renderWindow(window);
    EXPECT_EQ(b.pixelAt(10, 48), 0xFFFF0000u);
    // Squeezed whole: the left half (red) lands near x = 10 and the right half (blue) near x = 85.
    EXPECT_EQ(b.pixelAt(85, 48), 0xFF0000FFu);
}

TEST_F(QVImageControlTest, AnImageOfTheControlsSizeIsDrawnAsIs) {
    skin.writePng("exact.png", 96, 96,
                  [](int x, int y) -> std::uint32_t { return (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000; });
    icon->_setBkImage(file("exact.png"));
    Bitmap b = renderWindow(window);
    // The image already matches the 96 × 96 control, so no scaled copy is made and the
    // checkerboard survives pixel for pixel: (10, 10) sums even and is black, (11, 10) odd and
    // white.
    EXPECT_FALSE(icon->hasScaledImage());
    EXPECT_EQ(b.pixelAt(10, 10), 0xFF000000u);
    EXPECT_EQ(b.pixelAt(11, 10), 0xFFFFFFFFu);
}

TEST_F(QVImageControlTest, ANewLoadDropsTheOldScaledCopy) {
    skin.writePng("a.png", 10, 10, [](int, int) -> std::uint32_t { return 0xFFFF0000; });
    skin.writePng("b.png", 10, 10, [](int, int) -> std::uint32_t { return 0xFF0000FF; });
    icon->_setBkImage(file("a.png"));
    renderWindow(window);
    icon->_setBkImage(file("b.png"));
    EXPECT_FALSE(icon->hasScaledImage());
    EXPECT_EQ(renderWindow(window).pixelAt(48, 48), 0xFF0000FFu);
}

TEST_F(QVImageControlTest, AFileThatDoesNotDecodeSwitchesImageModeOffAndIsLogged) {
    skin.write("broken.png", "not an image at all");
    icon->_setBkImage(file("broken.png"));
    EXPECT_FALSE(icon->imageMode());
    EXPECT_FALSE(icon->hasSourceImage());
    EXPECT_TRUE(skin.log.has("QVImageControl::_setBkImage", "Ximage load png error!  " + file("broken.png")));
    // Zero: nothing at all is drawn after the failed decode.
    EXPECT_EQ(renderWindow(window).pixelAt(48, 48), 0u);
    // Neither a missing file nor a FIFO (which would block the window thread) loads.
    for (const char* name : {"missing.png", "fifo.png"}) {
        if (std::string(name) == "fifo.png") {
            ASSERT_EQ(mkfifo(file(name).c_str(), 0600), 0);
        }
        // The previous failed load switched image mode off, so it is turned back on before each
        // attempt.
        icon->setImageMode(true);
        icon->_setBkImage(file(name));
        EXPECT_FALSE(icon->imageMode()) << name;
    }
}

TEST_F(QVImageControlTest, WithImageModeOffThePathBecomesTheOrdinaryBackground) {
    skin.writePng("bg.png", 8, 8, [](int, int) -> std::uint32_t { return 0xFF00FF00; });
    icon->setImageMode(false);
    icon->_setBkImage(file("bg.png"));
    EXPECT_FALSE(icon->hasSourceImage());
    EXPECT_EQ(icon->bkImage(), file("bg.png"));
    EXPECT_EQ(renderWindow(window).pixelAt(48, 48), 0xFF00FF00u);
}

TEST_F(QVImageControlTest, OnlyALeftPressOrDoubleClickNotifiesClick) {
    std::vector<std::string> seen;
    window.setNotifyHandler([&](const Notification& n) {
        seen.push_back(n.type + ":" + n.senderName);
        return true;
    });
    window.mouseDown({48, 48}, MouseButton::Right);
    window.mouseUp({48, 48}, MouseButton::Right);
    // A right press and release, and a left release on its own, must produce no notification.
    window.mouseUp({48, 48}, MouseButton::Left);
    EXPECT_TRUE(seen.empty());
    window.mouseDown({48, 48}, MouseButton::Left);
    EXPECT_EQ(seen, (std::vector<std::string>{"click:icon"}));
    window.mouseDoubleClick({48, 48}, MouseButton::Left);
    EXPECT_EQ(seen.size(), 2u);
    // A disabled control sends no click for a left press.
    icon->setEnabled(false);
    window.mouseDown({48, 48}, MouseButton::Left);
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
