// Real windows on a private virtual X server, driven by real (XTEST) input from xdotool.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/runtime/dispatcher_executor.h"
#include "tests/kit/private_display.h"
#include "tests/kit/skin_folder.h"
#include "ui/kit/edit.h"
#include "ui/kit/native_window.h"
#include "ui/kit/window.h"

using namespace ui::kit;

namespace {

// The top 30 pixels are the caption. The close button's tooltip goes through resolveText. "later"
// starts hidden for the hidden-edit test.
const char* kLayout = R"(<Window size="300,120" caption="0,0,0,30">
  <VerticalLayout bkcolor="#FF202020">
    <HorizontalLayout height="30"><Label name="title"/><Button name="closebtn" width="30" tooltip="@close_tip"/>
    </HorizontalLayout>
    <HorizontalLayout>
      <Button name="go" width="80" text="Go" textcolor="#FFFFFFFF"/>
      <Option name="opt" width="60" group="g"/>
      <RichEdit name="path" text="/tmp/a" textcolor="#FFFFFFFF"/>
      <RichEdit name="later" width="60" text="x" textcolor="#FFFFFFFF" visible="false"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

class WindowTest : public ::testing::Test {
  protected:
    // The private display is made first, because privateDisplay is what puts it into DISPLAY.
    void SetUp() override {
        ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
        startWindowThreadServices();
        ASSERT_FALSE(window.loadLayoutText(kLayout, "window.xml"));
        // Records each notification as "type:sender" and returns true only for the close button.
        window.setNotifyHandler([this](const Notification& n) {
            seen.push_back(n.type + ":" + n.senderName);
            return n.senderName == "closebtn";
        });
        ASSERT_TRUE(window.create());
        window.setTitle("kit window test");
        window.centre();
        window.show();
        // Waits until the toplevel is actually mapped, then pumps so pending drawing settles
        // before any input is sent.
        pumpUntil([&] { return window.isShown() && mapped(); });
        pump();
    }
    bool mapped() {
        GtkWidget* top = window.native() ? window.native()->toplevel() : nullptr;
        return top && gtk_widget_get_mapped(top);
    }
    void pump() {
        // Fifty rounds, each draining all pending events and then sleeping 2 ms, so pump takes at
        // least about 100 ms.
        for (int i = 0; i < 50; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Waits (bounded) for an outcome of real input, serving the window meanwhile.
    void pumpUntil(const std::function<bool()>& done) {
        // On timeout pumpUntil just returns; the caller's EXPECT reports the failure.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    Point screenPointOf(const std::string& name) {
        gint x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(window.native()->toplevel()), &x, &y);
        // The control rect is relative to the window, so the window's screen origin is added. With
        // origin (500, 400) and rect 0,30–80,120, the point is (540, 475).
        const Rect& r = window.findControl(name)->rect();
        return {x + (r.left + r.right) / 2, y + (r.top + r.bottom) / 2};
    }
    void clickAt(Point p) {
        // xdotool runs while this loop keeps serving the window (the click needs no reply from it).
        std::string command =
            "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.05 click 1";
        // runWithDisplay blocks until xdotool exits and fails the test on a nonzero status.
        ASSERT_EQ(kit_test::runWithDisplay(command), 0);
    }
    // Clicks the edit, then types `keys` into it with real input; false when it never took the focus.
    bool typeInto(const std::string& name, const std::string& keys) {
        auto* edit = window.find<Edit>(name);
        clickAt(screenPointOf(name));
        pumpUntil([&] { return edit->isFocused(); });
        // If the edit never took the focus, nothing is typed.
        return edit->isFocused() && kit_test::runWithDisplay("xdotool type --delay 5 " + keys) == 0;
    }
    bool saw(const std::string& what) { return std::find(seen.begin(), seen.end(), what) != seen.end(); }

    kit_test::SkinFolder skin;
    Window window;
    std::vector<std::string> seen;
};

TEST_F(WindowTest, RealClicksBecomeNotifications) {
    clickAt(screenPointOf("go"));
    pumpUntil([&] { return saw("click:go"); });
    EXPECT_TRUE(saw("click:go"));
    // A click on an Option reports selectchanged, not click.
    clickAt(screenPointOf("opt"));
    pumpUntil([&] { return saw("selectchanged:opt"); });
    EXPECT_TRUE(saw("selectchanged:opt"));
}

TEST_F(WindowTest, TheEditIsANativeEntryThatReportsKillFocus) {
    auto* edit = window.find<Edit>("path");
    ASSERT_TRUE(typeInto("path", "bc"));
    // The expected text shows the typed keys land after the existing "/tmp/a".
    pumpUntil([&] { return edit->text() == "/tmp/abc"; });
    EXPECT_EQ(edit->text(), "/tmp/abc");
    // Clicking Go takes the focus away from the edit, which must report killfocus.
    clickAt(screenPointOf("go"));
    pumpUntil([&] { return saw("killfocus:path"); });
    EXPECT_TRUE(saw("killfocus:path"));
    // Text set from code must also read back after the loop has run.
    edit->setText("/srv/x");
    pump();
    EXPECT_EQ(edit->text(), "/srv/x");
}

TEST_F(WindowTest, AnEditHiddenAtFirstTakesTypingOnceShown) {
    auto* edit = window.find<Edit>("later");
    // Shown and pumped first so the edit has a laid-out rect to click.
    edit->setVisible(true);
    pump();
    ASSERT_TRUE(typeInto("later", "yz"));
    pumpUntil([&] { return edit->text() == "xyz"; });
    EXPECT_EQ(edit->text(), "xyz");
}

TEST_F(WindowTest, CloseRequestReachesTheHandlerAndCloseDestroys) {
    int asked = 0;
    bool destroyed = false;
    // True on the first call keeps the window open; false on the second lets it close.
    window.setCloseRequestHandler([&] { return ++asked == 1; });
    window.addDestroyHandler([&] { destroyed = true; });
    window.requestClose();
    // The handler runs synchronously inside requestClose.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isShown());
    window.requestClose();
    // Destruction arrives through the main loop, so the test waits for it.
    pumpUntil([&] { return destroyed; });
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(window.isCreated());
}

TEST_F(WindowTest, OwnedWindowCentresOnItsOwner) {
    Window box;
    ASSERT_FALSE(
        box.loadLayoutText(R"(<Window size="100,60"><Control bkcolor="#FFFF0000"/></Window>)", "box.xml"));
    ASSERT_TRUE(box.create(&window));
    box.centre();
    box.show();
    pumpUntil([&] { return box.isShown() && gtk_widget_get_mapped(box.native()->toplevel()); });
    pump();
    gint ox, oy, bx, by;
    gtk_window_get_position(GTK_WINDOW(window.native()->toplevel()), &ox, &oy);
    gtk_window_get_position(GTK_WINDOW(box.native()->toplevel()), &bx, &by);
    // A 100x60 box centred on the 300x120 owner sits at ((300 - 100) / 2, (120 - 60) / 2) = (100,
    // 30) from the owner's position.
    EXPECT_EQ(bx, ox + 100);
    EXPECT_EQ(by, oy + 30);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box.native()->toplevel())),
              GTK_WINDOW(window.native()->toplevel()));
}

class LayoutFailureTest : public ::testing::Test {
  protected:
    kit_test::SkinFolder skin;
};

TEST_F(LayoutFailureTest, ABadLayoutEndsTheProcessWithExitCodeOne) {
    // The bad layout leaves Label unclosed; the good one is identical apart from that.
    skin.write("bad.xml", "<Window size=\"10,10\"><Label></Window>");
    std::string bad = skin.path() + "/bad.xml";
    std::string good = skin.path() + "/good.xml";
    skin.write("good.xml", "<Window size=\"10,10\"><Label/></Window>");
    std::string probe = LAYOUT_PROBE;

    // Without a display the message goes to stderr.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY sh -c '" + probe + " " + bad + " 2>&1'";
    std::string output;
    EXPECT_EQ(kit_test::runWithDisplay(command, &output), 1);
    EXPECT_NE(output.find("load resource errr. location:" + bad + ":1:"), std::string::npos) << output;
    EXPECT_NE(output.find(" msg:"), std::string::npos);
    // A missing layout also exits with 1; a valid one exits with 0.
    EXPECT_EQ(kit_test::runWithDisplay("env -u DISPLAY " + probe + " " + skin.path() + "/missing.xml"), 1);
    EXPECT_EQ(kit_test::runWithDisplay("env -u DISPLAY " + probe + " " + good), 0);

    // With a display: the "Duilib" box, dismissed by a key press, then exit code 1.
    ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
    // The probe runs in the background. xdotool waits for its box, focuses it and sends Escape,
    // and wait passes the probe's exit status on as sh's.
    std::string script = "sh -c '" + probe + " " + bad +
                         " & pid=$!; id=$(xdotool search --sync --name \"^Duilib$\" | head -1);"
                         " xdotool windowfocus --sync $id key Escape; wait $pid'";
    EXPECT_EQ(kit_test::runWithDisplay(script), 1);
}

}  // namespace
