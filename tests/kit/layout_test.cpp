/*
 * Builds windows from layout text held in strings and checks the rectangles the layout pass gives
 * each named control. It also checks caption hit tests, tab selection, style defaults, font
 * lookup, DPI scaling, error reports and the bounds on extreme input. The fixture loads text into
 * its one Window, runs layoutIfNeeded and reads rectangles back by name. Every later change to the
 * tree is followed by another layoutIfNeeded before rectangles are read again. The death test at
 * the end builds a window of its own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/kit/skin_folder.h"
#include "ui/kit/button.h"
#include "ui/kit/container.h"
#include "ui/kit/label.h"
#include "ui/kit/window.h"

using namespace ui::kit;

namespace {

class LayoutTest : public ::testing::Test {
  protected:
    // Loads into the same window on each call, so a test may load several layouts in turn. A load
    // error is reported as a test failure with its message, but the window is still returned.
    // Layout runs at once, so rect() holds real values afterwards.
    Window& load(const std::string& xml) {
        auto error = window.loadLayoutText(xml, "test.xml");
        EXPECT_FALSE(error) << (error ? error->message : "");
        window.layoutIfNeeded();
        return window;
    }
    // A missing name is a test failure and yields an empty Rect, so the comparison that follows
    // fails instead of dereferencing null.
    Rect rectOf(const std::string& name) {
        Control* c = window.findControl(name);
        EXPECT_NE(c, nullptr) << name;
        return c ? c->rect() : Rect{};
    }

    // Declared before window, so it is constructed first and destroyed last.
    kit_test::SkinFolder skin;
    Window window;
};

// The inset of 10 leaves 180 × 80 inside root. Vertically, bar takes 30 and narrow takes 10, so
// fill gets 80 − 30 − 10 = 40, from y 40 to 80. Padding reads left, top, right, bottom: narrow's
// left padding of 5 moves it to x 15.
TEST_F(LayoutTest, VerticalAndHorizontalLayoutsShareTheRestAfterFixedSizesPaddingAndInset) {
    load(R"(<Window size="200,100" caption="0,0,0,40">
      <VerticalLayout name="root" inset="10,10,10,10">
        <HorizontalLayout name="bar" height="30" childpadding="4">
          <Control name="spacerA"/>
          <Button name="fixed" width="50" padding="2,3,2,3"/>
          <Control name="spacerB"/>
        </HorizontalLayout>
        <Label name="fill"/>
        <Label name="narrow" width="40" height="10" padding="5,0,0,0"/>
      </VerticalLayout>
    </Window>)");
    EXPECT_EQ(window.size(), (Size{200, 100}));
    EXPECT_EQ(rectOf("root"), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(rectOf("bar"), (Rect{10, 10, 190, 40}));
    // 180 wide: 54 for the button with padding, 8 of child padding, 118 shared by two spacers.
    EXPECT_EQ(rectOf("spacerA"), (Rect{10, 10, 69, 40}));
    // spacerA ends at 10 + 59 = 69. Child padding of 4 reaches 73, and the button's left padding
    // of 2 gives 75. Its top and bottom padding of 3 put it at 13..37.
    EXPECT_EQ(rectOf("fixed"), (Rect{75, 13, 125, 37}));
    // The button's right padding reaches 127 and child padding reaches 131. The second spacer
    // takes the last 59 pixels, up to 190.
    EXPECT_EQ(rectOf("spacerB"), (Rect{131, 10, 190, 40}));
    EXPECT_EQ(rectOf("fill"), (Rect{10, 40, 190, 80}));
    EXPECT_EQ(rectOf("narrow"), (Rect{15, 80, 55, 90}));
    // The caption's bottom of 40 is exclusive: y 39 is inside it and y 40 is not.
    EXPECT_TRUE(window.isInCaption({100, 39}));
    EXPECT_FALSE(window.isInCaption({100, 40}));
}

TEST_F(LayoutTest, FlexibleSpaceKeepsTheOddPixelsAndChildAlignmentPlacesTheRest) {
    struct Case {
        const char* attributes;
        const char* children;
        Rect a;
        Rect b;
    } cases[] = {
        // 101 px for three spacers: 33, 33 and the last takes 35.
        {"", R"(<Control name="a"/><Control/><Control name="b"/>)", {0, 0, 33, 40}, {66, 0, 101, 40}},
        {"childalign=\"center\" childvalign=\"vcenter\"",
         R"(<Control name="a" width="20" height="10"/><Control name="b" width="30" height="21"/>)",
         {25, 15, 45, 25},
         {45, 9, 75, 30}},
        {"childalign=\"right\" childvalign=\"bottom\"",
         R"(<Control name="a" width="20" height="10"/><Control name="b" width="30"/>)",
         {51, 30, 71, 40},
         {71, 0, 101, 40}},
    };
    // Each case reloads the same window with a 101 × 40 horizontal layout. The 50 pixels of fixed
    // width leave 51 spare. Centred, (101 − 50) / 2 = 25.5 truncates to 25, and b's height of 21
    // gives (40 − 21) / 2 = 9. Right-aligned, the pair starts at 51. In the bottom case b has no
    // height, so it fills all 40.
    for (const auto& c : cases) {
        std::string xml = std::string(R"(<Window size="101,40"><HorizontalLayout )") + c.attributes + ">" +
                          c.children + "</HorizontalLayout></Window>";
        load(xml);
        EXPECT_EQ(rectOf("a"), c.a) << c.attributes;
        EXPECT_EQ(rectOf("b"), c.b) << c.attributes;
    }
    // The same rules in the vertical direction: 20 high at the bottom of 101 starts at 81, and 10
    // wide centred in 40 starts at 15.
    load(R"(<Window size="40,101"><VerticalLayout childvalign="bottom" childalign="center">
        <Control name="a" width="10" height="20"/></VerticalLayout></Window>)");
    EXPECT_EQ(rectOf("a"), (Rect{15, 81, 25, 101}));
}

TEST_F(LayoutTest, ATextChangeLaysOutAnAutoSizedLabelAgainAndNamesMayRepeat) {
    load(R"(<Window size="400,30"><HorizontalLayout>
        <Label name="auto" autocalcwidth="true" text="M"/><Control name="after"/>
        <HorizontalLayout><Label name="twice"/></HorizontalLayout><Label name="twice"/>
      </HorizontalLayout></Window>)");
    // Width with one character, the baseline for the growth check below.
    int before = rectOf("auto").width();
    window.find<Label>("auto")->setText("MMMMMMMMMMMMMMMMMMMM");
    // The grown width is read only after layoutIfNeeded has run again.
    window.layoutIfNeeded();
    EXPECT_GT(rectOf("auto").width(), before * 10);
    // The neighbour starts where the grown label ends, so the parent was laid out again along with
    // the label.
    EXPECT_EQ(rectOf("after").left, rectOf("auto").right);
    // Both labels named twice are found, even though one sits inside a nested layout. findControl
    // returns the same control as the first entry of the list.
    std::vector<Control*> both = window.findAllControls("twice");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], window.findControl("twice"));
    EXPECT_NE(both[0], both[1]);
}

TEST_F(LayoutTest, FloatsTakeTheirPositionFromTheParentAndNegativeOnesCountFromTheFarEdge) {
    load(R"(<Window size="300,200">
      <VerticalLayout>
        <Control height="50"/>
        <HorizontalLayout name="box">
          <Control name="abs" float="true" pos="10,20,110,70"/>
          <Control name="right" float="true" pos="-30,5,0,0" width="20" height="10"/>
          <Control name="flow"/>
        </HorizontalLayout>
      </VerticalLayout>
    </Window>)");
    // Float positions are relative to the parent box, which starts at y 50 below the 50-high
    // control. So pos top 20 becomes 70.
    EXPECT_EQ(rectOf("abs"), (Rect{10, 70, 110, 120}));
    // A negative left counts from the parent's right edge: 300 − 30 = 270. Width 20 and height 10
    // give 270..290 and 55..65.
    EXPECT_EQ(rectOf("right"), (Rect{270, 55, 290, 65}));
    // Floats take no share of the flow, so flow fills the whole box.
    EXPECT_EQ(rectOf("flow"), (Rect{0, 50, 300, 200}));
}

TEST_F(LayoutTest, TabLayoutShowsOnlyTheSelectedPage) {
    load(R"(<Window size="100,100">
      <TabLayout name="tabs" selectedid="1" inset="1,1,1,1">
        <Label name="p0"/><Label name="p1"/><Label name="p2"/>
      </TabLayout>
    </Window>)");
    auto* tabs = window.find<TabLayout>("tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(window.findControl("p0")->isVisible());
    EXPECT_TRUE(window.findControl("p1")->isVisible());
    // An inset of 1 on each side of the 100 × 100 window.
    EXPECT_EQ(rectOf("p1"), (Rect{1, 1, 99, 99}));
    EXPECT_TRUE(tabs->selectItem(2));
    window.layoutIfNeeded();
    EXPECT_FALSE(window.findControl("p1")->isVisible());
    EXPECT_EQ(rectOf("p2"), (Rect{1, 1, 99, 99}));
    // Index 3 is past the three pages: selectItem reports false and the selection stays on 2.
    EXPECT_FALSE(tabs->selectItem(3));
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(LayoutTest, HiddenControlsTakeNoPlace) {
    load(R"(<Window size="100,100">
      <VerticalLayout>
        <Control name="a" height="30" visible="false"/>
        <Control name="b" height="30"/>
      </VerticalLayout>
    </Window>)");
    // The invisible control takes no space, so b starts at the top.
    EXPECT_EQ(rectOf("b"), (Rect{0, 0, 100, 30}));
    window.findControl("a")->setVisible(true);
    window.layoutIfNeeded();
    // Once a is visible and layout runs again, b moves down by a's 30.
    EXPECT_EQ(rectOf("b"), (Rect{0, 30, 100, 60}));
}

TEST_F(LayoutTest, DefaultsApplyBeforeOwnAttributesAndWindowFontsWinOverSharedOnes) {
    // Shared fonts are registered outside the window. Ids 1 and 4 are set up so the window's own
    // font 1 can be shown to win over shared font 1.
    registerSharedFont(1, {"Shared Face", 14});
    registerSharedFont(4, {"Shared Face", 20});
    load(R"(<Window size="100,100">
      <Font id="1" name="Own Face" size="15" bold="true"/>
      <Default name="Button" value="height=&quot;32&quot; textcolor=&quot;#FF112233&quot; font=&quot;1&quot;"/>
      <VerticalLayout>
        <Button name="b1"/>
        <Button name="b2" height="20" font="2"/>
      </VerticalLayout>
    </Window>)");
    auto* b1 = window.find<Button>("b1");
    auto* b2 = window.find<Button>("b2");
    // The Default entry for Button applies before each button's own attributes. b1 gets height 32
    // from it, while b2's own height of 20 overrides it.
    EXPECT_EQ(b1->fixedSize().height, 32);
    EXPECT_EQ(b2->fixedSize().height, 20);
    EXPECT_EQ(b1->textColor(), 0xFF112233u);
    EXPECT_EQ(window.fontFor(1).face, "Own Face");
    EXPECT_TRUE(window.fontFor(1).bold);
    EXPECT_EQ(window.fontFor(9).face, window.fontFor(-1).face) << "unknown ids give the default font";
    // With factor 1.5 and offset 3, the expected 20 is shared font 4's size. It is not the window
    // font's 15 × 1.5.
    setDpiScale(1.5f, 3);
    EXPECT_EQ(window.fontFor(1).pixelSize, 20) << "font 1 is drawn as shared font 4 at factor 1.5";
}

TEST_F(LayoutTest, PositionsAndSizesAreScaledByTheFactorAndTruncated) {
    skin.setScale(1.5f, 3);
    load(R"(<Window size="656,416" caption="0,0,0,250">
      <VerticalLayout inset="3,3,3,3">
        <Control name="f" float="true" pos="435,304,725,336"/>
        <Control name="h" height="33" padding="1,1,1,1"/>
      </VerticalLayout>
    </Window>)");
    // Scaling truncates. 656 × 1.5 = 984, and the caption's 250 becomes 375. The float's left of
    // 435 × 1.5 = 652.5 becomes 652, its width of 290 becomes 435 and its height of 32 becomes 48.
    // Inset 3 becomes 4 and padding 1 becomes 1, giving 5. Height 33 becomes 49.5, truncated to
    // 49, and the right edge is 984 − 5 = 979.
    EXPECT_EQ(window.size(), (Size{984, 624}));
    EXPECT_EQ(window.caption().bottom, 375);
    EXPECT_EQ(rectOf("f"), (Rect{652, 456, 652 + 435, 456 + 48}));
    EXPECT_EQ(rectOf("h"), (Rect{5, 5, 979, 5 + 49}));
}

TEST_F(LayoutTest, ParseErrorsCarryLocationAndMessage) {
    auto error = window.loadLayoutText("<Window size=\"10,10\">\n  <Label name=\"a\">\n</Window>", "bad.xml");
    ASSERT_TRUE(error);
    // A parse error's location starts with the file name and a colon, followed by a position in
    // the file.
    EXPECT_EQ(error->location.rfind("bad.xml:", 0), 0u) << error->location;
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(describeLayoutError(*error).rfind("load resource errr. location:bad.xml:", 0), 0u);
    // A failed load leaves no tree behind.
    EXPECT_EQ(window.root(), nullptr);

    // A root element other than Window and a file that cannot be read both fail with the bare file
    // name as their location.
    auto notWindow = window.loadLayoutText("<Dialog/>", "x.xml");
    ASSERT_TRUE(notWindow);
    EXPECT_EQ(notWindow->location, "x.xml");
    auto missing = window.loadLayout("missing.xml");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->location, "missing.xml");
    // A Window element with no child control is also an error.
    auto empty = window.loadLayoutText("<Window size=\"10,10\"/>", "e.xml");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message, "no root control");
}

TEST_F(LayoutTest, UnknownClassesAndAttributesAreLoggedAndSkipped) {
    load(R"(<Window size="100,100" frobnicate="1">
      <VerticalLayout>
        <Gadget name="g"><Label name="insideUnknown"/></Gadget>
        <Label name="l" sparkle="yes" height="10"/>
        <label name="lower"/>
      </VerticalLayout>
    </Window>)");
    // An unknown class is skipped together with its children. Class names are matched with case,
    // so the lowercase label is unknown too.
    EXPECT_EQ(window.findControl("g"), nullptr);
    EXPECT_EQ(window.findControl("insideUnknown"), nullptr);
    EXPECT_EQ(window.findControl("lower"), nullptr) << "class names are case-sensitive";
    ASSERT_NE(window.findControl("l"), nullptr);
    // An unknown attribute is logged, but the control and its other attributes still load.
    EXPECT_EQ(window.findControl("l")->fixedSize().height, 10);
    EXPECT_TRUE(skin.log.contains("unknown control class <Gadget>"));
    EXPECT_TRUE(skin.log.contains("unknown attribute sparkle"));
    EXPECT_TRUE(skin.log.contains("unknown window attribute frobnicate"));
}

TEST_F(LayoutTest, AbsurdSizesAndDeepNestingAreBounded) {
    std::string deep = "<Window size=\"99999999,-5\">";
    for (int i = 0; i < 5000; ++i)
        deep += "<VerticalLayout>";
    deep += "<Label name=\"bottom\"/>";
    for (int i = 0; i < 5000; ++i)
        deep += "</VerticalLayout>";
    deep += "</Window>";
    load(deep);
    // The width is clamped down to kMaxSurfaceSide and the negative height is raised to 1.
    EXPECT_EQ(window.size(), (Size{kMaxSurfaceSide, 1}));
    // The 5000 nested layouts go past the nesting bound, so the label at the bottom is never built
    // and the depth is logged.
    EXPECT_EQ(window.findControl("bottom"), nullptr);
    EXPECT_TRUE(skin.log.contains("nesting deeper than"));

    Window other;
    // Loading succeeds with a width of INT_MAX, a negative height, a huge negative padding and a
    // negative minimum width. The checks below expect layout to keep the fixed width within
    // kMaxSurfaceSide and to give a rectangle with no negative side.
    ASSERT_FALSE(other.loadLayoutText(R"(<Window size="100,100"><HorizontalLayout>
        <Control name="huge" width="2147483647" height="-40" padding="-9999999,0,0,0" minwidth="-3"/>
        <Control name="rest"/></HorizontalLayout></Window>)",
                                      "absurd.xml"));
    other.layoutIfNeeded();
    Control* huge = other.findControl("huge");
    EXPECT_LE(huge->fixedSize().width, kMaxSurfaceSide);
    EXPECT_GE(huge->rect().width(), 0);
    EXPECT_GE(huge->rect().height(), 0);
}

// A window is worked only on the thread that built it; in every build a use from another thread ends the
// process rather than racing its tree.
TEST(WindowDeathTest, UseFromAnotherThreadEndsTheProcess) {
    // The threadsafe style runs the death statement in a freshly started copy of the test binary,
    // which gtest needs for statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto fromAnotherThread = [] {
        Window window;
        // The window is built on the calling thread and then loaded from a second one. The
        // expected message is matched against the dying process's stderr.
        std::thread([&] {
            window.loadLayoutText("<Window size=\"10,10\"><Control/></Window>", "t.xml");
        }).join();
    };
    EXPECT_DEATH(fromAnotherThread(), "used off the thread that built it");
}

}  // namespace
