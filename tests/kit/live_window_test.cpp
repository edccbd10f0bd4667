// A shown window changed as the program changes it: what the X server shows must be what an offscreen
// paint of the same tree gives; keys and screen readers reach the controls; a scale-2 desktop does not
// scale the window twice.

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/runtime/dispatcher_executor.h"
#include "tests/kit/private_display.h"
#include "tests/kit/skin_folder.h"
#include "ui/kit/button.h"
#include "ui/kit/container.h"
#include "ui/kit/label.h"
#include "ui/kit/native_window.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/progress.h"
#include "ui/kit/window.h"

using namespace ui::kit;

namespace {

// Layout shared by several tests. The first page starts with row and install hidden and ready
// shown, plus a half-alpha black overlay that covers the whole window once made visible. page2 is
// a plain green page. Every control on the first page is a float, so showing or hiding one does
// not move the others.
const char* kPages = R"(<Window size="320,200" defaultbutton="install">
  <VerticalLayout bkcolor="#FF202020">
    <TabLayout name="tabs">
      <VerticalLayout name="start">
        <HorizontalLayout name="row" float="true" pos="40,150,280,180" visible="false" bkcolor="#FF3050A0">
          <Label name="auto" autocalcwidth="true" text="x" textcolor="#FFFFFFFF" bkcolor="#FF808000"/>
          <Control bkcolor="#FF00A000"/>
        </HorizontalLayout>
        <Button name="install" float="true" pos="60,60,260,110" visible="false" text="Install" bkcolor="#FFFADE4B"/>
        <Label name="ready" float="true" pos="0,80,320,100" text="Wait" bkcolor="#FF505050"/>
        <Progress name="bar" float="true" pos="20,20,300,24" bkcolor="#FF333333" forecolor="#FFFF0000" value="10"/>
        <Control name="overlay" float="true" pos="0,0,320,200" bkcolor="#80000000" visible="false"/>
      </VerticalLayout>
      <VerticalLayout name="page2" bkcolor="#FF104010"/>
    </TabLayout>
  </VerticalLayout>
</Window>)";

// The pixels of the screen window as the X server holds them (device pixels).
GdkPixbuf* captureWindow(Window& window) {
    // Reads the toplevel's GdkWindow in full into a new pixbuf. The result is null if it cannot be
    // read, and the caller owns and unrefs it.
    GdkWindow* gdkWindow = gtk_widget_get_window(window.native()->toplevel());
    return gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                      gdk_window_get_height(gdkWindow));
}

// Pixels whose colour differs clearly between the screen and an offscreen paint (text edges may differ
// by a shade, a stale or missing part by far more).
int differingPixels(Window& window, std::string* where) {
    // −1 marks a capture that failed or whose size differs from the offscreen paint. In the size
    // case, where is set to the screen size.
    GdkPixbuf* shot = captureWindow(window);
    if (!shot)
        return -1;
    // The offscreen paint of the same tree, in the same device pixels as the capture.
    Bitmap painted = renderWindow(window);
    int width = gdk_pixbuf_get_width(shot);
    int height = gdk_pixbuf_get_height(shot);
    if (width != painted.width() || height != painted.height()) {
        g_object_unref(shot);
        *where = "size " + std::to_string(width) + "x" + std::to_string(height);
        return -1;
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot);
    int channels = gdk_pixbuf_get_n_channels(shot);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixbuf rows may be padded, so rows advance by the stride. Channels is 3 or 4
            // depending on alpha, and the first three bytes are red, green and blue.
            const guchar* p = pixels + y * stride + x * channels;
            std::uint32_t expected = painted.pixelAt(x, y);
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                // pixelAt packs ARGB into one word. c = 0 shifts by 16 for red, c = 1 by 8 for
                // green and c = 2 by 0 for blue, matching the pixbuf's byte order.
                int want = static_cast<int>((expected >> (16 - 8 * c)) & 0xFF);
                worst = std::max(worst, std::abs(want - p[c]));
            }
            // A pixel counts when any channel is off by more than 60 of 255. Only the first such
            // pixel sets where, since the post-increment sees 0 just once.
            if (worst > 60 && differing++ == 0)
                *where = "first at " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    g_object_unref(shot);
    return differing;
}

// Records the client sizes the screen window reports.
class SizedWindow : public Window {
  public:
    // Receives the client size in device pixels, as the scale test checks.
    void onSize(Size clientSize) override { sizes.push_back(clientSize); }
    std::vector<Size> sizes;
};

class LiveWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty result means no Xvfb display could be started, and these tests need a real X
        // server.
        ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
        startWindowThreadServices();
    }
    void open(const char* layout) {
        ASSERT_FALSE(window.loadLayoutText(layout, "live.xml"));
        // Each notification is recorded as type:senderName, such as click:ok, which saw() looks up
        // later.
        window.setNotifyHandler([this](const Notification& n) {
            seen.push_back(n.type + ":" + n.senderName);
            return true;
        });
        ASSERT_TRUE(window.create());
        window.show();
        // Pumps until GTK reports the toplevel mapped, then settles, so the first capture sees a
        // shown window.
        pumpUntil([&] { return gtk_widget_get_mapped(window.native()->toplevel()); });
        settle();
    }
    // Serves the window until every queued layout and frame has been handled.
    void settle() {
        // Forty passes of draining the default main context with 3 ms sleeps between them, over
        // 120 ms in all. The sleeps give queued work and frames time to arrive between drains.
        for (int i = 0; i < 40; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    void pumpUntil(const std::function<bool()>& done) {
        // Polls the condition between non-blocking main-loop iterations. After 20 seconds it
        // returns anyway and leaves the check that follows to fail.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    Point screenCentreOf(const std::string& name) {
        GdkWindow* gdkWindow = gtk_widget_get_window(window.native()->toplevel());
        gint x = 0, y = 0;
        gdk_window_get_origin(gdkWindow, &x, &y);
        int scale = gdk_window_get_scale_factor(gdkWindow);
        const Rect& r = window.findControl(name)->rect();
        // gdk_window_get_origin gives logical coordinates, so they are multiplied by the scale to
        // match the control rectangles, which are in device pixels. For example, origin 100 at
        // scale 2 with a control spanning 0..150 gives 200 + 75.
        return {x * scale + (r.left + r.right) / 2, y * scale + (r.top + r.bottom) / 2};
    }
    bool saw(const std::string& what) { return std::find(seen.begin(), seen.end(), what) != seen.end(); }
    AtkObject* areaAccessible() {
        // The toplevel's single child holds the kit's widgets. The first one that is not a
        // GtkEntry is taken as the area whose accessible lists the controls. g_list_free frees
        // only the list, not the widgets.
        GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(window.native()->toplevel()));
        GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
        GtkWidget* area = nullptr;
        for (GList* c = children; c && !area; c = c->next) {
            if (!GTK_IS_ENTRY(c->data))
                area = GTK_WIDGET(c->data);
        }
        g_list_free(children);
        return area ? gtk_widget_get_accessible(area) : nullptr;
    }

    kit_test::SkinFolder skin;
    SizedWindow window;
    std::vector<std::string> seen;
};

TEST_F(LiveWindowTest, EveryChangeOfAShownTreeReachesTheScreen) {
    open(kPages);
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"the window becomes ready",
         [&] {
             window.findControl("row")->setVisible(true);
             window.findControl("install")->setVisible(true);
             window.findControl("ready")->setVisible(false);
         }},
        {"an auto-sized text grows", [&] { window.find<Label>("auto")->setText("xxxxxxxxxxxxxxxx"); }},
        {"progress moves", [&] { window.find<Progress>("bar")->setValue(80); }},
        {"a float moves and shrinks",
         [&] {
             window.findControl("install")->setFloatRect({10, 40, 110, 70});
         }},
        {"an overlay dims everything", [&] { window.findControl("overlay")->setVisible(true); }},
        {"another page", [&] { window.find<TabLayout>("tabs")->selectItem(1); }},
        {"back to the first page, overlay gone",
         [&] {
             window.find<TabLayout>("tabs")->selectItem(0);
             window.findControl("overlay")->setVisible(false);
         }},
    };
    std::string where;
    // The first frame is checked before any change, so a later failure points at that change. Up
    // to 19 clearly differing pixels are allowed for text edges.
    ASSERT_LT(differingPixels(window, &where), 20) << "first frame " << where;
    for (const auto& change : changes) {
        change.apply();
        // settle lets the relayout and repaint reach the X server before the capture.
        settle();
        EXPECT_LT(differingPixels(window, &where), 20) << change.what << ": " << where;
    }
}

TEST_F(LiveWindowTest, RealKeysMoveTheFocusAndAnswerTheWindow) {
    open(R"(<Window size="240,80" defaultbutton="ok"><HorizontalLayout bkcolor="#FF202020">
        <Button name="closebtn" width="40" bkcolor="#FF404040"/><Button name="cancel" bkcolor="#FF606060"/>
        <Button name="ok" bkcolor="#FF808080"/></HorizontalLayout></Window>)");
    Point over = screenCentreOf("cancel");
    // The pointer rests over cancel, but Return is expected to click ok. Hovering gives no focus,
    // so Enter goes to the default button.
    ASSERT_EQ(kit_test::runWithDisplay("xdotool mousemove " + std::to_string(over.x) + " " +
                                       std::to_string(over.y) + " sleep 0.05 key Return"),
              0);
    pumpUntil([&] { return saw("click:ok"); });
    EXPECT_TRUE(saw("click:ok")) << "Enter with no focus: the primary button";
    // Starting from no focus, two Tabs pass closebtn and reach cancel in layout order, and space
    // clicks it.
    ASSERT_EQ(kit_test::runWithDisplay("xdotool key Tab Tab space"), 0);
    pumpUntil([&] { return saw("click:cancel"); });
    EXPECT_TRUE(saw("click:cancel"));
    settle();
    std::string where;
    // Zero differing pixels here means the focus mark drawn offscreen is also on screen.
    EXPECT_EQ(differingPixels(window, &where), 0) << "the focus mark on screen: " << where;
    // Escape is expected to reach the control named closebtn.
    ASSERT_EQ(kit_test::runWithDisplay("xdotool key Escape"), 0);
    pumpUntil([&] { return saw("click:closebtn"); });
    EXPECT_TRUE(saw("click:closebtn"));
}

TEST_F(LiveWindowTest, ScreenReadersSeeNamesAndRolesOfTheShownControls) {
    open(R"(<Window size="300,100"><VerticalLayout>
        <HorizontalLayout height="30"><Label name="title" text="Setup &lt;b&gt;now&lt;/b&gt;" showhtml="true"/>
          <Button name="closebtn" width="30" tooltip="Close"/></HorizontalLayout>
        <HorizontalLayout><Option name="accept" group="g" text="I agree" selected="true"/>
          <Option name="lone" text="Remember"/><Button name="go" text="Install"/>
          <Button name="hiddenbtn" text="Hidden" visible="false"/><Control name="spacer"/>
          <Progress name="bar" value="45" width="40"/></HorizontalLayout></VerticalLayout></Window>)");
    AtkObject* area = areaAccessible();
    ASSERT_NE(area, nullptr);
    // Six accessible children in layout order; the hidden button and the plain spacer are absent.
    // The label's name is its text with markup removed, the close button is named by its tooltip
    // and the progress bar by its control name. An Option with a group is a radio button, and one
    // without a group is a toggle button.
    struct Expected {
        const char* name;
        AtkRole role;
    } expected[] = {
        {"Setup now", ATK_ROLE_LABEL},      {"Close", ATK_ROLE_PUSH_BUTTON},
        {"I agree", ATK_ROLE_RADIO_BUTTON}, {"Remember", ATK_ROLE_TOGGLE_BUTTON},
        {"Install", ATK_ROLE_PUSH_BUTTON},  {"bar", ATK_ROLE_PROGRESS_BAR},
    };
    ASSERT_EQ(atk_object_get_n_accessible_children(area), static_cast<gint>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(area, static_cast<gint>(i));
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(atk_object_get_name(child), expected[i].name);
        EXPECT_EQ(atk_object_get_role(child), expected[i].role) << expected[i].name;
        EXPECT_EQ(atk_object_get_index_in_parent(child), static_cast<gint>(i));
        EXPECT_EQ(atk_object_get_parent(child), area);
        g_object_unref(child);
    }
    // Index 2 is accept, which was loaded selected.
    AtkObject* accept = atk_object_ref_accessible_child(area, 2);
    AtkStateSet* states = atk_object_ref_state_set(accept);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_CHECKED));
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SHOWING));
    g_object_unref(states);
    g_object_unref(accept);
    AtkObject* go = atk_object_ref_accessible_child(area, 4);
    // Action 0 clicks the button, and the notification arrives within the call, since nothing is
    // pumped before saw.
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(go), 0));
    EXPECT_TRUE(saw("click:go"));
    // A control that goes leaves a defunct accessible behind, never a dangling one.
    auto* row = static_cast<Container*>(window.findControl("go")->parent());
    // After go is removed from its row, the reference still held in go becomes defunct, and the
    // area then reports one child fewer.
    row->remove(window.findControl("go"));
    AtkStateSet* gone = atk_object_ref_state_set(go);
    EXPECT_TRUE(atk_state_set_contains_state(gone, ATK_STATE_DEFUNCT));
    g_object_unref(gone);
    g_object_unref(go);
    EXPECT_EQ(atk_object_get_n_accessible_children(area), static_cast<gint>(std::size(expected)) - 1);
}

TEST_F(LiveWindowTest, WorkAfterTheFirstFrameWaitsUntilTheScreenShowsIt) {
    ASSERT_FALSE(window.loadLayoutText(kPages, "live.xml"));
    // The window is created but not shown, so no frame can reach the screen yet.
    ASSERT_TRUE(window.create());
    int ran = 0;
    int differing = -1;
    std::string where;
    window.afterFirstFrame([&] {
        ++ran;
        // The capture inside the work shows what was on screen when it ran. Fewer than 20
        // differing pixels means the first frame was already there.
        differing = differingPixels(window, &where);
    });
    settle();
    EXPECT_EQ(ran, 0) << "not shown yet";
    window.show();
    pumpUntil([&] { return ran > 0; });
    EXPECT_EQ(ran, 1);
    EXPECT_GE(differing, 0);
    EXPECT_LT(differing, 20) << "the frame on screen when the work runs: " << where;
    // Once the frame is there, work is posted at once, never run inside the call.
    window.afterFirstFrame([&] { ++ran; });
    // ran stays 1 until the main loop runs the posted work, once, inside settle.
    EXPECT_EQ(ran, 1);
    settle();
    EXPECT_EQ(ran, 2);
    // Without a screen window there is no frame to wait for.
    Window offscreen;
    bool offscreenRan = false;
    // This window has no screen window, and its work still runs from the main loop during settle.
    offscreen.afterFirstFrame([&] { offscreenRan = true; });
    settle();
    EXPECT_TRUE(offscreenRan);
}

// A window that is never painted (started minimised, say) does not hold its work back for good.
TEST_F(LiveWindowTest, WorkAfterTheFirstFrameRunsWhenNoFrameComes) {
    ASSERT_FALSE(window.loadLayoutText(kPages, "live.xml"));
    ASSERT_TRUE(window.create());
    bool ran = false;
    window.afterFirstFrame([&] { ran = true; });
    // The window is created but never shown. The work is expected to run within pumpUntil's 20
    // seconds anyway.
    pumpUntil([&] { return ran; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(gtk_widget_get_mapped(window.native()->toplevel())) << "the window was never shown";
}

// Runs on a scale-1 desktop and again, in a child process, on a scale-2 one (GDK reads its scale once).
TEST_F(LiveWindowTest, TheClientSizeIsReportedWhenShownAndOnEachChange) {
    open(kPages);
    // The first report comes when the window is shown, with the skin size. resize then adds
    // exactly one report of the new size.
    EXPECT_EQ(window.sizes, (std::vector<Size>{{320, 200}}));
    window.resize({400, 250});
    pumpUntil([&] { return window.sizes.size() > 1; });
    EXPECT_EQ(window.sizes, (std::vector<Size>{{320, 200}, {400, 250}}));
}

TEST_F(LiveWindowTest, TheWindowIsSkinSizeTimesTheKitScaleOnAnyDesktop) {
    const char* desktopScale = std::getenv("GDK_SCALE");
    // The child process is recognised by GDK_SCALE=2 in its environment. The parent also runs the
    // test itself at scale 1.
    const bool child = desktopScale && std::strcmp(desktopScale, "2") == 0;
    if (!child) {
        // The binary re-runs itself through /proc/self/exe, with the filter limited to this test,
        // on the same private display.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        EXPECT_EQ(
            kit_test::runWithDisplay("env GDK_SCALE=2 " + self +
                                     " --gtest_filter=LiveWindowTest.TheWindowIsSkinSizeTimesTheKitScale*"),
            0)
            << "on a scale-2 desktop";
    }
    // Kit scale 2 with offset 6 turns the 150 × 60 skin into 300 × 120 device pixels, whether GDK
    // scales the desktop by 1 or 2.
    skin.setScale(2.0f, 6);
    open(R"(<Window size="150,60"><HorizontalLayout bkcolor="#FF202020">
        <Button name="a" bkcolor="#FF4060A0"/><Button name="b" width="50" bkcolor="#FFA06040"/>
        </HorizontalLayout></Window>)");
    GdkWindow* gdkWindow = gtk_widget_get_window(window.native()->toplevel());
    // The desktop scale GDK took from the environment: 2 in the child and 1 in the parent.
    ASSERT_EQ(gdk_window_get_scale_factor(gdkWindow), child ? 2 : 1);
    window.setTitle("kit scale test");
    settle();
    std::string geometry;
    // xdotool finds the window by its exact title and prints the geometry the X server holds,
    // which is in device pixels.
    ASSERT_EQ(kit_test::runWithDisplay("xdotool search --name \"^kit scale test$\" getwindowgeometry %1",
                                       &geometry),
              0);
    EXPECT_NE(geometry.find("Geometry: 300x120"), std::string::npos) << geometry;
    ASSERT_FALSE(window.sizes.empty());
    EXPECT_EQ(window.sizes.back(), (Size{300, 120})) << "the client size in device pixels";
    std::string where;
    EXPECT_EQ(differingPixels(window, &where), 0) << where;
    // b is the 50-wide button on the right. Clicking its centre in device pixels must give exactly
    // one notification, for b.
    Point b = screenCentreOf("b");
    ASSERT_EQ(kit_test::runWithDisplay("xdotool mousemove " + std::to_string(b.x) + " " +
                                       std::to_string(b.y) + " sleep 0.05 click 1"),
              0);
    pumpUntil([&] { return !seen.empty(); });
    EXPECT_EQ(seen, (std::vector<std::string>{"click:b"}));
}

}  // namespace
