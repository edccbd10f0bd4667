// Message boxes as the user meets them: real windows, real clicks.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "standin/services/harness/log_capture.h"
#include "tests/boxes/box_window_fixture.h"
#include "ui/boxes/box_builders.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/boxes/box_text.h"
#include "ui/kit/bitmap.h"
#include "ui/kit/button.h"
#include "ui/kit/label.h"
#include "ui/kit/native_window.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/text_style.h"

namespace boxes_test {
namespace {

using msg::MessageBoxWindow;

class MessageBoxTest : public BoxWindowTest {
  protected:
    // Closes `box` by its close button and waits until it is gone.
    void closeByCloseButton(MessageBoxWindow* box) {
        const std::string key = box->key();
        click(*box, "closebtn");
        ASSERT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(key); }));
    }
    msg::Overlay overlay() {
        return {[this] { owner.findControl("boxLayout")->setVisible(true); },
                [this] { owner.findControl("boxLayout")->setVisible(false); }};
    }
};

TEST_F(MessageBoxTest, TheSameWarningRaisedTwiceShowsOneBox) {
    const int before = mappedToplevels();
    MessageBoxWindow* box = msg::showInstallingBox(&owner);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(msg::showInstallingBox(&owner), nullptr);
    pump();
    EXPECT_EQ(mappedToplevels(), before + 1);

    const std::string key = box->key();
    click(*box, "bottombar");  // the row's centre is its one button
    ASSERT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(key); }));
    MessageBoxWindow* again = msg::showInstallingBox(&owner);
    ASSERT_NE(again, nullptr);
    closeByCloseButton(again);
}

TEST_F(MessageBoxTest, TextOfTwoAndAHalfLinesMakesTheBoxTwoLinesTaller) {
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        setScale(factor);
        MessageBoxWindow* probe = msg::showOneButtonBox(&owner, "提示", "中", {"确定", {}, true});
        ASSERT_NE(probe, nullptr);
        ui::kit::TextStyle style = probe->find<ui::kit::Label>("descriptlabel")->textStyle();
        style.multiline = false;
        const int lineWidth = ui::kit::scaled(340);
        const double charWidth = ui::kit::measureText("中", style).width;
        const std::string text = [&] {
            std::string s;
            for (int i = 0; i < static_cast<int>(2.5 * lineWidth / charWidth + 0.5); ++i)
                s += "中";
            return s;
        }();
        const int layoutHeight = probe->size().height;
        closeByCloseButton(probe);

        MessageBoxWindow* box = msg::showOneButtonBox(&owner, "提示", text, {"确定", {}, true});
        ASSERT_NE(box, nullptr);
        const double measured = ui::kit::measureText(text, style).width;
        ASSERT_GT(measured, 2.2 * lineWidth);
        ASSERT_LT(measured, 2.8 * lineWidth);
        EXPECT_EQ(box->size().height, layoutHeight + ui::kit::scaled(40)) << factor;
        EXPECT_EQ(box->findControl("rootLayout")->fixedSize().height, ui::kit::scaled(224)) << factor;
        pump();
        EXPECT_EQ(gdk_window_get_height(gtk_widget_get_window(box->native()->toplevel())), box->size().height)
            << factor;
        closeByCloseButton(box);
    }
}

TEST_F(MessageBoxTest, EveryWayOutOfThePathErrorBoxLiftsTheDimming) {
    for (const char* way : {"button", "closebtn"}) {
        MessageBoxWindow* box = msg::showPathErrorBox(&owner, overlay());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(overlayShown());
        const std::string key = box->key();
        click(*box, std::string(way) == "button" ? "bottombar" : "closebtn");
        ASSERT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(key); })) << way;
        EXPECT_FALSE(overlayShown()) << way;
    }
}

TEST_F(MessageBoxTest, ButtonActionRunsWhileTheBoxIsHiddenThenTheBoxGoes) {
    std::string order;
    MessageBoxWindow* box = nullptr;
    box = msg::showLicenceReminderBox(&owner, overlay(), "file:///etc/passwd", [&] {
        order += overlayShown() ? "dimmed " : "clear ";
        order += mapped(*box) ? "shown " : "hidden ";
        order += msg::isBoxOpen(box->key()) ? "open" : "gone";
    });
    ASSERT_NE(box, nullptr);
    const std::string key = box->key();
    ASSERT_TRUE(pumpUntil([&] { return mapped(*box); }));
    pump();
    box->layoutIfNeeded();
    // "同意并继续" is the second button of the row.
    // The licence link over the text answers, but only a web address is opened.
    standin::LogCapture log;
    click(*box, "protocolBtn");
    ASSERT_TRUE(pumpUntil([&] { return log.contains("not a web address"); }));
    EXPECT_TRUE(msg::isBoxOpen(key));
    auto* bar = box->find<ui::kit::Container>("bottombar");
    ASSERT_EQ(bar->count(), 4u);
    click(*box, bar->itemAt(2));
    ASSERT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(key); }));
    EXPECT_EQ(order, "clear hidden open");
}

TEST_F(MessageBoxTest, TheLinkKeepsTheBoxAndTheOptionStateArrivesOnLeaving) {
    int linkClicks = 0;
    std::vector<std::string> events;
    MessageBoxWindow* box = msg::showLowSpaceBox(&owner, overlay(), [&] { ++linkClicks; });
    ASSERT_NE(box, nullptr);
    box->showNoMorePrompt([&](bool checked) { events.push_back(checked ? "checked" : "unchecked"); });
    const std::string key = box->key();
    click(*box, "linkBtn");
    ASSERT_TRUE(pumpUntil([&] { return linkClicks == 1; }));
    pump();
    EXPECT_TRUE(msg::isBoxOpen(key));
    EXPECT_TRUE(overlayShown());
    click(*box, "noMorePromptOpt");
    ASSERT_TRUE(pumpUntil([&] { return box->find<ui::kit::Option>("noMorePromptOpt")->isSelected(); }));
    click(*box, "bottombar");
    ASSERT_TRUE(pumpUntil([&] { return !msg::isBoxOpen(key); }));
    EXPECT_EQ(events, std::vector<std::string>{"checked"});
    EXPECT_EQ(linkClicks, 1);
    EXPECT_FALSE(overlayShown());
}

TEST_F(MessageBoxTest, TheLowSpaceLinkOpensWhereItsTextIsDrawnAtEveryScale) {
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        setScale(factor);
        int linkClicks = 0;
        MessageBoxWindow* box = msg::showLowSpaceBox(&owner, overlay(), [&] { ++linkClicks; });
        ASSERT_NE(box, nullptr) << factor;
        ASSERT_TRUE(pumpUntil([&] { return mapped(*box); }));
        // The link's text is the box's only blue: its painted pixels give where it is drawn.
        const ui::kit::Bitmap painted = ui::kit::renderWindow(*box);
        ui::kit::Rect blue{painted.width(), painted.height(), 0, 0};
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const std::uint32_t p = painted.pixelAt(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (b > r + 0x50 && b > g + 0x50)
                    blue = {std::min(blue.left, x), std::min(blue.top, y), std::max(blue.right, x + 1),
                            std::max(blue.bottom, y + 1)};
            }
        }
        ASSERT_FALSE(blue.isEmpty()) << factor;
        const ui::kit::Rect link = box->findControl("linkBtn")->rect();
        EXPECT_LE(link.height(), 2 * blue.height()) << factor << ": the link area covers only the text";
        // Beside the drawn text: nothing. On it: the page.
        clickAt(*box, {blue.left + blue.width() / 2, blue.bottom + ui::kit::scaled(36)});
        pump();
        EXPECT_EQ(linkClicks, 0) << factor;
        clickAt(*box, {blue.left + blue.width() / 2, blue.top + blue.height() / 2});
        EXPECT_TRUE(pumpUntil([&] { return linkClicks == 1; })) << factor;
        const std::string key = box->key();
        closeByCloseButton(box);
        EXPECT_FALSE(msg::isBoxOpen(key));
    }
}

TEST_F(MessageBoxTest, SuggestionsNameTheMountPointsAsTheyAre) {
    struct Case {
        std::function<MessageBoxWindow*()> open;
        std::vector<std::string> named;
        std::vector<std::string> asDriveLetters;
    } cases[] = {
        {[&] { return msg::showSsdSuggestionBox(&owner, "/media/disk", "/", {}, {}); },
         {"/media/disk所在", "(/)"},
         {"/media/disk盘", "/盘"}},
        {[&] { return msg::showSpaceSuggestionBox(&owner, "/home", {}, {}); },
         {"更大的/home吗"},
         {"/home盘"}},
    };
    for (const Case& c : cases) {
        MessageBoxWindow* box = c.open();
        ASSERT_NE(box, nullptr);
        const std::string text = box->find<ui::kit::Label>("descriptlabel")->text();
        for (const std::string& part : c.named)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        for (const std::string& part : c.asDriveLetters)
            EXPECT_EQ(text.find(part), std::string::npos) << text << ": a mount point is no drive letter";
        closeByCloseButton(box);
    }
}

TEST_F(MessageBoxTest, HostileTextIsShownLiterallyAndTheBoxStillCloses) {
    const std::string hostile[] = {
        "<b>粗</b><c #FF0000>红</c><n><x 9999><f 9>",
        std::string(5000, 'W'),
        std::string("a\0b\x1b[31m\r\n\x7f\u202Ec", 14),
    };
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
    for (float factor : {1.0f, 2.0f}) {
        setScale(factor);
        for (const std::string& text : hostile) {
            const std::string literal = msg::literalBoxText(text);
            MessageBoxWindow* box = msg::showOneButtonBox(&owner, "提示", literal, {"确定", {}, true});
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->findControl("descriptlabel")->text(), literal);
            EXPECT_LE(box->size().height, ui::kit::scaled(220 + 20 * msg::kMaxExtraLines));
            EXPECT_LE(box->size().height, screen.height);
            closeByCloseButton(box);
        }
    }
}

}  // namespace
}  // namespace boxes_test
