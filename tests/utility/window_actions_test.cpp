/*
 * Runs the GTK window helpers against a private Xvfb display: the display scale for a shown window
 * and for no window must match displayScaleFor fed with the monitor's device pixels and DPI, and
 * bringToFront must show and map a hidden window. The GDK_SCALE=2 case runs in a re-executed child
 * process because GDK reads that variable once per process.
 */
#include "utility/window_actions.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/kit/private_display.h"
#include "utility/usystem.h"

using namespace utility::usystem;

namespace {

// Window tests run on an X server of their own.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }
    // Drains pending GTK events so show and map requests have taken effect before the checks.
    static void settle() {
        while (gtk_events_pending())
            gtk_main_iteration();
    }
};

TEST_F(WindowTest, DisplayScaleFollowsTheMonitor) {
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    // GDK reports a non-positive resolution when none is set; 96 is used in that case.
    if (dpi <= 0)
        dpi = 96;
    // Monitor height and DPI are multiplied by the monitor scale factor, giving device pixels.
    const double expected = displayScaleFor(geometry.height * gdk_monitor_get_scale_factor(monitor),
                                            dpi * gdk_monitor_get_scale_factor(monitor));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    settle();
    EXPECT_EQ(getDisplayScale(window), expected);
    EXPECT_EQ(getDisplayScale(nullptr), expected);
    gtk_widget_destroy(window);
}

TEST_F(WindowTest, DoubledDevicePixelsOnAFullHdScreenGiveOneAndAHalf) {
    const kit_test::XServer fullHd("1920x1080x24");
    ASSERT_FALSE(fullHd.display().empty()) << "Xvfb could not be started";
    // GDK reads its scale once per process, so a fresh child measures with GDK_SCALE=2: the screen stays
    // 1080 device pixels high and the effective DPI doubles to 192.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("DISPLAY", fullHd.display().c_str(), 1);
        ::setenv("GDK_SCALE", "2", 1);
        ::execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=WindowScaleChild.*",
                "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A zero exit status means every assertion in the child passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Run only by the test above, in a child process with GDK_SCALE=2.
TEST(WindowScaleChild, DISABLED_ScaleWithDoubledPixels) {
    ASSERT_STREQ(::getenv("GDK_SCALE"), "2");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // 1080 device pixels at 192 DPI fall in the 1.5 band of the scale table.
    EXPECT_EQ(getDisplayScale(nullptr), 1.5);
}

TEST_F(WindowTest, BringToFrontShowsAHiddenWindow) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(window);
    EXPECT_FALSE(gtk_widget_get_visible(window));
    bringToFront(GTK_WINDOW(window));
    settle();
    EXPECT_TRUE(gtk_widget_get_visible(window));
    EXPECT_TRUE(gtk_widget_get_mapped(window));
    bringToFront(nullptr);
    gtk_widget_destroy(window);
}

}  // namespace
