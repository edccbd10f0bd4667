/*
 * Renders layouts offscreen and checks single pixels of the result to pin down how controls paint.
 * The checks cover background colours, nine-slice and partial images, button and option state
 * images, focus ring bands, progress fill, DPI-dependent image choice, text colour and size, the
 * images a paint would use, and images decoded ahead of painting. Each fixture test writes the
 * PNGs it needs into the SkinFolder first, then loads and renders. States are changed through the
 * window's mouse calls or control setters, and the window is rendered again. Markup conversion and
 * tooltip text are checked at the end without a window.
 */
#include <gtest/gtest.h>

#include "tests/kit/skin_folder.h"
#include "ui/kit/bitmap.h"
#include "ui/kit/button.h"
#include "ui/kit/image_store.h"
#include "ui/kit/markup.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/progress.h"
#include "ui/kit/text_style.h"
#include "ui/kit/window.h"

using namespace ui::kit;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class PaintTest : public ::testing::Test {
  protected:
    // Renders even when loading failed, after reporting the error.
    Bitmap render(const std::string& xml) {
        auto error = window.loadLayoutText(xml, "paint.xml");
        EXPECT_FALSE(error) << (error ? error->message : "");
        return renderWindow(window);
    }

    // A 30 × 30 image: a 10-pixel red frame with a green centre, and a blue pixel at its very corner.
    void writeFrameImage(const std::string& name) {
        skin.writePng(name, 30, 30, [](int x, int y) {
            if (x == 0 && y == 0)
                return kBlue;
            bool edge = x < 10 || y < 10 || x >= 20 || y >= 20;
            return edge ? kRed : kGreen;
        });
    }

    kit_test::SkinFolder skin;
    Window window;
};

TEST_F(PaintTest, BackgroundColoursFromValuesAndFromTheColourTable) {
    // Each of the four controls is 10 wide, so x 5, 15, 25 and 35 sample the middle of each in
    // turn.
    Bitmap b = render(R"(<Window size="40,20"><HorizontalLayout>
        <Control bkcolor="#FF102030"/><Control bkcolorIndex="3"/><Control bkcolor="#80FFFFFF"/>
        <Control bkcolorIndex="99"/></HorizontalLayout></Window>)");
    EXPECT_EQ(b.pixelAt(5, 10), 0xFF102030u);
    // The value at index 3 of the kit's colour table.
    EXPECT_EQ(b.pixelAt(15, 10), 0xFF36363Du);
    // Only the alpha of the half-transparent white is checked.
    EXPECT_EQ(b.pixelAt(25, 10) >> 24, 0x80u);
    EXPECT_EQ(b.pixelAt(35, 10), 0u) << "outside the table: colour 0, nothing drawn";
}

TEST_F(PaintTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    writeFrameImage("common9/frame.png");
    Bitmap b = render(R"(<Window size="100,60"><VerticalLayout>
        <Control bkimage="file='common9\frame.png' corner='10,10,10,10'"/></VerticalLayout></Window>)");
    // The 10-pixel corners stay 10 pixels at 100 × 60, while the 10 × 10 green middle stretches to
    // 80 × 40. (9,50) lies on the left band and (95,55) in the bottom-right corner.
    EXPECT_EQ(b.pixelAt(0, 0), kBlue) << "the corner is copied pixel for pixel";
    EXPECT_EQ(b.pixelAt(1, 1), kRed);
    EXPECT_EQ(b.pixelAt(9, 50), kRed);
    EXPECT_EQ(b.pixelAt(95, 55), kRed);
    EXPECT_EQ(b.pixelAt(50, 30), kGreen);
    EXPECT_EQ(b.pixelAt(11, 11), kGreen) << "the middle starts right after the corner";
    EXPECT_EQ(b.pixelAt(88, 48), kGreen);
}

TEST_F(PaintTest, SourceDestAndFadeSelectAndPlaceAPartOfTheImage) {
    writeFrameImage("frame.png");
    // source picks the green middle 10..20 of the image, and dest stretches it over 5..25 of the
    // control. Both are half-open, so pixels 4 and 25 stay empty.
    Bitmap b = render(R"(<Window size="50,50"><VerticalLayout>
        <Control bkimage="file='frame.png' source='10,10,20,20' dest='5,5,25,25'"/>
        </VerticalLayout></Window>)");
    EXPECT_EQ(b.pixelAt(4, 4), 0u);
    EXPECT_EQ(b.pixelAt(5, 5), kGreen);
    EXPECT_EQ(b.pixelAt(24, 24), kGreen);
    EXPECT_EQ(b.pixelAt(25, 25), 0u);
    Window faded;
    ASSERT_FALSE(faded.loadLayoutText(R"(<Window size="10,10"><Control bkimage="file='frame.png'
        source='10,10,20,20' fade='128'"/></Window>)",
                                      "f.xml"));
    // fade 128 halves the alpha; a difference of 1 either way is allowed for rounding.
    EXPECT_NEAR(static_cast<int>(renderWindow(faded).pixelAt(5, 5) >> 24), 128, 1);
}

TEST_F(PaintTest, ButtonStateImagesFollowTheMouse) {
    skin.writePng("n.png", 4, 4, [](int, int) { return kRed; });
    skin.writePng("h.png", 4, 4, [](int, int) { return kGreen; });
    skin.writePng("p.png", 4, 4, [](int, int) { return kBlue; });
    skin.writePng("d.png", 4, 4, [](int, int) { return kWhite; });
    Bitmap b = render(R"(<Window size="20,20"><Button name="b" normalimage="n.png" hotimage="h.png"
        pushedimage="p.png" disabledimage="d.png"/></Window>)");
    EXPECT_EQ(b.pixelAt(10, 10), kRed);
    // Hover, press, release and disable in turn, each read from a new render.
    window.mouseMove({10, 10});
    EXPECT_EQ(renderWindow(window).pixelAt(10, 10), kGreen);
    window.mouseDown({10, 10}, MouseButton::Left);
    EXPECT_EQ(renderWindow(window).pixelAt(10, 10), kBlue);
    window.mouseUp({10, 10}, MouseButton::Left);
    window.findControl("b")->setEnabled(false);
    EXPECT_EQ(renderWindow(window).pixelAt(10, 10), kWhite);
}

TEST_F(PaintTest, FocusRingHasADarkAndALightBandOfTwoPixelsAtLeastAtEveryScale) {
    // The worst case of old: a yellow button on yellow.
    constexpr std::uint32_t kYellow = 0xFFFADE4B, kDark = 0xFF101010;
    const char* layout =
        R"(<Window size="100,60" bkcolor="#FFFADE4B" defaultbutton="ok"><VerticalLayout inset="10,10,10,10">
        <Button name="ok" bkcolor="#FFFADE4B"/></VerticalLayout></Window>)";
    // band is 2, 3 and 4 pixels at the three factors. From the button's left edge, the row must
    // hold band dark pixels, then band white ones, then the button's yellow.
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        skin.setScale(factor, 0);
        Window w;
        ASSERT_FALSE(w.loadLayoutText(layout, "ring.xml"));
        const Bitmap b = renderWindow(w);
        const Rect r = w.findControl("ok")->rect();
        const int y = (r.top + r.bottom) / 2;
        const int band = static_cast<int>(2 * factor);
        std::vector<std::uint32_t> row;
        for (int x = r.left; x < r.left + 3 * band; ++x)
            row.push_back(b.pixelAt(x, y));
        const std::vector<std::uint32_t> expected = [&] {
            std::vector<std::uint32_t> v(static_cast<size_t>(band), kDark);
            v.resize(static_cast<size_t>(2 * band), kWhite);
            v.resize(static_cast<size_t>(3 * band), kYellow);
            return v;
        }();
        EXPECT_EQ(row, expected) << factor;
        // The pixel just left of the button is still the window's yellow, so the ring lies inside
        // the button's rectangle.
        EXPECT_EQ(b.pixelAt(r.left - 1, y), kYellow) << factor;
    }
}

TEST_F(PaintTest, OptionDrawsItsSelectedImage) {
    skin.writePng("n.png", 4, 4, [](int, int) { return kRed; });
    skin.writePng("s.png", 4, 4, [](int, int) { return kGreen; });
    Bitmap b = render(R"(<Window size="20,20"><Option name="o" selected="true" normalimage="n.png"
        selectedimage="s.png"/></Window>)");
    EXPECT_EQ(b.pixelAt(10, 10), kGreen);
    // select(false) takes the option back to its normal image.
    window.find<Option>("o")->select(false);
    EXPECT_EQ(renderWindow(window).pixelAt(10, 10), kRed);
}

TEST_F(PaintTest, ProgressCoversItsValueShare) {
    skin.writePng("fore.png", 100, 4, [](int, int) { return kGreen; });
    render(R"(<Window size="100,4"><Progress name="p" foreimage="fore.png" value="30"/></Window>)");
    Bitmap b = renderWindow(window);
    // Value 30 of 100 on a 100-pixel bar fills columns 0..29.
    EXPECT_EQ(b.pixelAt(29, 2), kGreen);
    EXPECT_EQ(b.pixelAt(30, 2), 0u);
    window.find<Progress>("p")->setValue(250);
    // 250 is clamped to 100, which fills the bar to its last column.
    EXPECT_EQ(window.find<Progress>("p")->value(), 100);
    EXPECT_EQ(renderWindow(window).pixelAt(99, 2), kGreen);
}

TEST_F(PaintTest, ImagesFollowTheDpiRules) {
    // 10 × 10 plain image and a 20 × 20 enlarged one, in distinct colours.
    skin.writePng("icon.png", 10, 10, [](int, int) { return kRed; });
    skin.writePng("enlarge200/icon.png", 20, 20, [](int, int) { return kGreen; });
    skin.writePng("plain.png", 10, 10, [](int, int) { return kBlue; });
    const char* layout = R"(<Window size="40,40"><VerticalLayout>
        <Control float="true" pos="0,0,10,10" bkimage="file='icon.png' source='0,0,10,10'"/>
        <Control float="true" pos="20,0,30,10" bkimage="file='plain.png' source='0,0,10,10'"/>
        <Control float="true" pos="0,20,10,30" bkimage="file='icon.png' scale='false'"/>
        </VerticalLayout></Window>)";
    struct Case {
        float factor;
        int offset;
        std::uint32_t enlarged;
    } cases[] = {{1.0f, 0, kRed}, {1.5f, 3, kGreen}, {2.0f, 6, kGreen}};
    // At factor 1 the plain red icon is used; at 1.5 and 2 the 20 × 20 copy under enlarge200
    // replaces it. plain.png has no enlarged copy and stays blue, and scale='false' keeps the
    // plain red icon.
    for (const auto& c : cases) {
        skin.setScale(c.factor, c.offset);
        Window w;
        ASSERT_FALSE(w.loadLayoutText(layout, "dpi.xml"));
        Bitmap b = renderWindow(w);
        // The last pixel of a 10-pixel control after scaling: 9, 14 and 19.
        int edge = static_cast<int>(10 * c.factor) - 1;
        EXPECT_EQ(b.pixelAt(edge, edge), c.enlarged) << c.factor;
        // The second control starts at 20 × factor, for example 30 at factor 1.5, so 30 + 14 = 44.
        EXPECT_EQ(b.pixelAt(static_cast<int>(20 * c.factor) + edge, edge), kBlue) << c.factor;
        EXPECT_EQ(b.pixelAt(0, static_cast<int>(20 * c.factor)), kRed)
            << "scale='false' skips the enlarged copy";
    }
}

TEST_F(PaintTest, MissingOrUndecodableImagesDrawNothingAndAreLogged) {
    skin.write("broken.png", "\x89PNG\r\n\x1a\nthis is not an image");
    Bitmap b = render(R"(<Window size="10,10"><VerticalLayout bkcolor="#FF000000">
        <Control bkimage="broken.png"/><Control bkimage="file='nowhere.png'"/></VerticalLayout></Window>)");
    // Neither image draws, so the layout's black shows through, and the broken file is named in
    // the log.
    EXPECT_EQ(b.pixelAt(5, 2), 0xFF000000u);
    EXPECT_TRUE(skin.log.contains("broken.png"));
}

TEST_F(PaintTest, TextIsDrawnInItsColourAndMeasured) {
    Bitmap b =
        render(R"(<Window size="120,30"><Label text="MMMM" textcolor="#FFFF0000" font="-1"/></Window>)");
    int red = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x)
            red += (b.pixelAt(x, y) & 0xFFFFFF) == 0xFF0000 && (b.pixelAt(x, y) >> 24) > 200;
    }
    EXPECT_GT(red, 20);
    TextStyle style;
    style.font = {"sans", 12};
    Size one = measureText("MMMM", style);
    style.font.pixelSize = 24;
    Size two = measureText("MMMM", style);
    EXPECT_GT(one.width, 0);
    // Doubling the pixel size from 12 to 24 must grow the width by more than half.
    EXPECT_GT(two.width, one.width * 3 / 2);
    style.markup = true;
    // With markup on, <n> is a line break, so the two lines are more than 1.5 times as high as
    // one.
    EXPECT_GT(measureText("a<n>b", style).height, measureText("ab", style).height * 3 / 2);
}

TEST_F(PaintTest, TheListingPassNamesWhatThePaintWouldDraw) {
    render(R"(<Window size="40,20" bkimage="w.png"><HorizontalLayout>
        <Button name="b" normalimage="n.png" hotimage="h.png"/>
        <Control visible="false" bkimage="hidden.png"/>
        <Control float="true" pos="100,100,110,110" bkimage="outside.png"/></HorizontalLayout></Window>)");
    auto files = [this] {
        std::vector<std::string> names;
        for (const ImageSpec& image : window.imagesOfNextPaint())
            names.push_back(image.file);
        return names;
    };
    // The hidden control and the float lying outside the 40 × 20 window add nothing. w.png is the
    // window's own background.
    EXPECT_EQ(files(), (std::vector<std::string>{"w.png", "n.png"}));
    window.mouseMove({10, 10});
    // After hovering, the button lists its hot image in place of the normal one.
    EXPECT_EQ(files(), (std::vector<std::string>{"w.png", "h.png"}));
}

TEST_F(PaintTest, ImagesDecodedAheadPaintAsTheFilesWereWhenAsked) {
    const char* layout = R"(<Window size="40,40"><VerticalLayout>
        <Control float="true" pos="0,0,10,10" bkimage="file='icon.png' source='0,0,10,10'"/>
        <Control float="true" pos="20,0,30,10" bkimage="file='plain.png' source='0,0,10,10'"/>
        <Control float="true" pos="0,20,10,30" bkimage="file='icon.png' scale='false'"/>
        <Control float="true" pos="20,20,30,30" bkimage="broken.png"/></VerticalLayout></Window>)";
    auto writeImages = [this](std::uint32_t plain, std::uint32_t enlarged) {
        skin.writePng("icon.png", 10, 10, [plain](int, int) { return plain; });
        skin.writePng("enlarge200/icon.png", 20, 20, [enlarged](int, int) { return enlarged; });
        skin.writePng("plain.png", 10, 10, [plain](int, int) { return plain; });
    };
    skin.write("broken.png", "\x89PNG\r\n\x1a\nthis is not an image");
    struct Case {
        float factor;
        std::uint32_t enlarged;
    } cases[] = {{1.0f, kRed}, {1.5f, kGreen}, {2.0f, kGreen}};
    for (const auto& c : cases) {
        skin.setScale(c.factor, 0);
        writeImages(kRed, kGreen);
        Window w;
        ASSERT_FALSE(w.loadLayoutText(layout, "ahead.xml"));
        // Decoding starts from the list of images the next paint would use. The returned handle is
        // adopted before rendering.
        auto decoding = decodeSkinImagesAhead(w.imagesOfNextPaint());
        // Files changed after the call are not what the window shows: it paints what was decoded.
        writeImages(kBlue, kBlue);
        // Once adopted, the decoded images are what the paint uses, so the blue files written just
        // before do not show.
        adoptSkinImages(decoding.get());
        Bitmap b = renderWindow(w);
        int edge = static_cast<int>(10 * c.factor) - 1;
        EXPECT_EQ(b.pixelAt(edge, edge), c.enlarged) << c.factor;
        // plain.png was decoded red before it was rewritten, so red is expected even though the
        // file is now blue.
        EXPECT_EQ(b.pixelAt(static_cast<int>(20 * c.factor) + edge, edge), kRed) << c.factor;
        EXPECT_EQ(b.pixelAt(0, static_cast<int>(20 * c.factor)), kRed) << c.factor;
        EXPECT_TRUE(skin.log.contains("image not loaded: broken.png"))
            << "what failed ahead is logged when painted";
    }
}

TEST(Markup, SkinTagsBecomeWellFormedPangoMarkup) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"356M<c b8b8ba> / 512M</c>", "356M<span foreground=\"#B8B8BA\"> / 512M</span>"},
        {"a<n>b", "a\nb"},
        {"推荐使用<b>Mirelo 5</b>", "推荐使用<b>Mirelo 5</b>"},
        {"请<c #6666FF>下载云游戏版本<c>", "请<span foreground=\"#6666FF\">下载云游戏版本</span>"},
        {"<b>open", "<b>open</b>"},
        {"<b><c 112233>x</b>y</c>", "<b><span foreground=\"#112233\">x</span></b>y"},
        {"1 < 2 & 3 > 2 <unknown>", "1 &lt; 2 &amp; 3 &gt; 2 &lt;unknown&gt;"},
        {"<f 2>big</f><x 4>", "big"},
    };
    // Colour tags become spans with # and upper-case hex, and a bare <c> closes one just as </c>
    // does. <n> becomes a newline, and tags left open are closed at the end. A close that crosses
    // an open tag also closes the inner one, and the leftover close is dropped. Bare <, & and >
    // and unknown tags are escaped, and <f> and <x> are removed with their arguments.
    for (const auto& c : cases)
        EXPECT_EQ(toPangoMarkup(c.in), c.out) << c.in;
    // stripMarkup drops the tags and turns <n> into a newline.
    EXPECT_EQ(stripMarkup("正在安装<n><c 939395>1-10</c>"), "正在安装\n1-10");
}

TEST(ToolTip, ResolvesKeysAndLineBreaks) {
    // A SkinFolder is in place before the lookup of the @ key below.
    kit_test::SkinFolder skin;
    Control c;
    c.setToolTip("@close_tip");
    EXPECT_EQ(c.displayToolTip(), "关闭");
    c.setToolTip("one<n>two");
    EXPECT_EQ(c.displayToolTip(), "one\ntwo");
    // A lone @ names no key and is shown as it stands.
    c.setToolTip("@");
    EXPECT_EQ(c.displayToolTip(), "@");
}

}  // namespace
