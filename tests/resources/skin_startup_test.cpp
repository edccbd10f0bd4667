// Start-up as the program runs it: the built-in archive (no skin folder or text table beside the test
// binary) handed to the UI kit, and every layout of the skin built by the kit from it.

#include "ui/resources/skin_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/services/harness/log_capture.h"
#include "ui/image/qv_image_control.h"
#include "ui/kit/bitmap.h"
#include "ui/kit/image_store.h"
#include "ui/kit/label.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/skin_context.h"
#include "ui/kit/window.h"
#include "ui/resources/skin_resources.h"

namespace ui::resources {
namespace {

// SetUpTestSuite runs once for the whole suite, so every test and the derived BoxLayoutTest share
// one global skin state. The archive is unpacked and handed to the resources, and the image
// control factory is registered before any layout is built. A fixture object is made per test, so
// log_ holds only that test's log lines.
class SkinStartupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // As the program does: the archive unpacked ahead on a worker, then handed over.
        initSkinResources(unpackSkinArchiveAhead());
        registerQVImageControlFactory();
    }
    standin::LogCapture log_;
};

TEST_F(SkinStartupTest, KitReadsFilesTextsAndColoursThroughTheSkin) {
    const ui::kit::SkinHooks& hooks = ui::kit::skinHooks();
    ASSERT_TRUE(hooks.readFile && hooks.resolveText && hooks.colorAt);
    // Names keep the skin's backslashes. The enlarge200 prefix reaches the double-scale copy of
    // the same image, and a name absent from the archive reads as false.
    EXPECT_TRUE(hooks.readFile("common9\\btn_sure_normal.png"));
    EXPECT_TRUE(hooks.readFile("enlarge200\\common9\\btn_sure_normal.png"));
    EXPECT_FALSE(hooks.readFile("common9\\no_such.png"));
    EXPECT_EQ(hooks.resolveText("@prompt"), "提示");
    EXPECT_EQ(hooks.resolveText("@install_onekey_install"), "一键安装");
    EXPECT_EQ(hooks.colorAt(3), 0xFF36363Du);
    EXPECT_EQ(hooks.colorAt(4), 0xFF28282Eu);
    EXPECT_EQ(skinResources().languageCode(), "zh_CN");
}

TEST_F(SkinStartupTest, ChineseBundleAnswersIdsTheTableLacks) {
    // The lambda loads the bundle file's text into the shared bundle. After that, textById answers
    // an id the table lacks from the bundle, while an id the table has still comes from the table.
    ASSERT_TRUE(loadLanguageBundleFile("language\\downloader_cn.xml", [](std::string_view text) {
        return skinResources().bundle().load(text);
    }));
    EXPECT_EQ(textById("Label_choice_path"), "请选择安装路径");
    EXPECT_EQ(textById("prompt"), "提示");
}

TEST_F(SkinStartupTest, EveryLayoutBuildsInTheKit) {
    for (const char* layout :
         {"mainframe.xml", "downloaderbox.xml", "downloaderErrorBox.xml", "xml_messagebox_protocol.xml",
          "xml_to32player.xml", "common\\xml_messagebox_noicon.xml", "common\\xml_messageboxex.xml"}) {
        ui::kit::Window window;
        // loadLayout returns an empty optional on success, so any value it holds is a failure for
        // that layout.
        EXPECT_FALSE(window.loadLayout(layout).has_value()) << layout;
    }
    // The kit logs every class or attribute it does not know; the skin must use none.
    for (const std::string& line : log_.lines()) {
        EXPECT_EQ(line.find("unknown"), std::string::npos) << line;
    }
}

TEST_F(SkinStartupTest, MainWindowHoldsTheNamedControls) {
    ui::kit::Window window;
    ASSERT_FALSE(window.loadLayout("mainframe.xml").has_value());
    for (const char* name : {"backgroundImage",
                             "maskLayerControl",
                             "gameLayout",
                             "iconControl",
                             "nameLabel",
                             "iconMnqControl",
                             "titlebar",
                             "titlename",
                             "minbtn",
                             "closebtn",
                             "maintab",
                             "boxLayout",
                             "protocoleLayout",
                             "acceptprotocolopt",
                             "protocollinkbtn",
                             "userdefinitionBtn",
                             "installpathui",
                             "pathedit",
                             "browsebtn",
                             "installnowbtn",
                             "preReadyLabel",
                             "installprogresslabel",
                             "filenamelabel",
                             "installprogressbar",
                             "homepageBtn",
                             "apkinstallprogresslabel",
                             "apkfilenamelabel",
                             "apkinstallprogressbar",
                             "tastenowbtn",
                             "connectUsBtn",
                             "downloadByBrowserBtn",
                             "restartPCBtn"}) {
        EXPECT_NE(window.findControl(name), nullptr) << name;
    }
    EXPECT_EQ(window.findControl("installnowbtn")->displayText(), "一键安装");
    // findControl returns one match; findAllControls shows that the name is used by two controls.
    EXPECT_EQ(window.findAllControls("homepageBtn").size(), 2u) << "the link of pages 1 and 2";
}

// Coordinates scale with the image. At scale 2 the root spans x 8 to 1287, so x 1286 must be clear
// and x 1288 to 1303 shaded. >> 24 keeps the alpha byte of each pixel.
TEST_F(SkinStartupTest, TheShadowMeetsTheWindowWithoutAGap) {
    // The root is 640 x 400 at (4, 4): the shadow image is clear exactly under it, shaded right after it.
    struct Case {
        const char* file;
        int scale;
    } cases[] = {{"bg_shadow.png", 1}, {"enlarge200/bg_shadow.png", 2}};
    for (const auto& c : cases) {
        auto bytes = readSkinFile(c.file);
        ASSERT_TRUE(bytes) << c.file;
        ui::kit::Bitmap shadow = ui::kit::Bitmap::decode(*bytes);
        int middle = 200 * c.scale;
        EXPECT_EQ(shadow.pixelAt(643 * c.scale, middle) >> 24, 0u) << c.file;
        EXPECT_EQ(shadow.pixelAt(320 * c.scale, 403 * c.scale) >> 24, 0u) << c.file;
        for (int x = 644 * c.scale; x < 652 * c.scale; ++x)
            EXPECT_GT(shadow.pixelAt(x, middle) >> 24, 0u) << c.file << " x " << x;
        EXPECT_GT(shadow.pixelAt(320 * c.scale, 404 * c.scale) >> 24, 0u) << c.file;
    }
}

// useScale changes the kit's DPI scale and font offset, registers the fonts again for that scale,
// and clears cached images so they reload at the new size. TearDown returns to 1.0 because that
// state is global and outlives the test.
class BoxLayoutTest : public SkinStartupTest {
  protected:
    void TearDown() override {
        useScale(1.0f);
        SkinStartupTest::TearDown();
    }
    void useScale(float factor) {
        DisplayScale scale = displayScaleForFactor(factor);
        ui::kit::setDpiScale(scale.factor, scale.fontOffset);
        registerSkinFonts();
        ui::kit::clearSkinImages();
    }
};

// The icon is shown by hand before layout. The text must start 12 px right of the icon, and the
// gaps left of the icon and right of the text, each inside a 16 px row margin, must differ by at
// most 1 px.
TEST_F(BoxLayoutTest, TheNoticeIconStaysBesideAShortCentredText) {
    ui::kit::Window box;
    ASSERT_FALSE(box.loadLayout("common\\xml_messagebox_noicon.xml").has_value());
    ui::kit::Control* icon = box.findControl("msgiconimage");
    icon->setVisible(true);
    box.findControl("descriptlabel")->setText("网络连接失败，请检查网络后重试");
    box.layoutIfNeeded();
    const ui::kit::Rect& text = box.findControl("descriptlabel")->rect();
    const ui::kit::Rect& row = box.findControl("descriptlabel")->parent()->rect();
    EXPECT_EQ(text.left, icon->rect().right + 12);
    EXPECT_NEAR(icon->rect().left - (row.left + 16), row.right - 16 - text.right, 1) << "centred as a group";
}

// The <c #6666FF> part of the text is found by colour alone. link starts inverted (left = width,
// right = 0), so it stays empty unless some pixel matches. Each matching pixel widens the box to
// include it.
TEST_F(BoxLayoutTest, TheLowSpaceLinkLiesUnderItsAreaAtEveryScale) {
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        useScale(factor);
        ui::kit::Window box;
        ASSERT_FALSE(box.loadLayout("common\\xml_messageboxex.xml").has_value());
        box.findControl("descriptlabel")
            ->setText(
                "该目录可用空间不足4G，模拟器可能运行异常。<n>请清理空间后重试，或者 <c "
                "#6666FF>下载云游戏版本<c>");
        ui::kit::Bitmap shown = ui::kit::renderWindow(box);
        ui::kit::Rect link{shown.width(), shown.height(), 0, 0};
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                std::uint32_t p = shown.pixelAt(x, y);
                int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // A pixel counts as link colour when its blue exceeds 150 and beats red and green
                // by more than 60. For example, #6666FF has r = g = 102 and b = 255, which passes.
                if (b > 150 && b > r + 60 && b > g + 60) {
                    link = {std::min(link.left, x), std::min(link.top, y), std::max(link.right, x + 1),
                            std::max(link.bottom, y + 1)};
                }
            }
        }
        ASSERT_FALSE(link.isEmpty()) << factor;
        // The expected area is the 1.0-scale box (228, 56)-(328, 80) multiplied by the factor; at
        // 1.5 it becomes (342, 84)-(492, 120).
        ui::kit::Rect area{static_cast<int>(228 * factor), static_cast<int>(56 * factor),
                           static_cast<int>(328 * factor), static_cast<int>(80 * factor)};
        EXPECT_GE(link.top, area.top) << factor;
        EXPECT_LE(link.bottom, area.bottom) << factor;
        // Vertically the whole link must lie inside the area, but horizontally only its centre
        // must.
        int centre = (link.left + link.right) / 2;
        EXPECT_TRUE(centre >= area.left && centre < area.right)
            << factor << " link x " << link.left << "-" << link.right;
    }
}

}  // namespace
}  // namespace ui::resources
