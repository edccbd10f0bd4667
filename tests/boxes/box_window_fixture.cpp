/*
 * Runs box windows on a private X display for the box tests. SetUpTestSuite starts the
 * window-thread services and skin resources once per process. SetUp resets the scale, records quit
 * codes in quitCodes and shows `owner` from an inline layout with a hidden "boxLayout" layer.
 * Tests then let GTK run through pump and pumpUntil, click through xdotool at screen positions
 * worked out from the toplevel's origin, and judge offscreen renders: checkTexts blanks each label
 * in turn and compares the pixels, and checkFocusRing samples pixels across the left edge of the
 * default button. TearDown clears the hook and puts the scale back to 1, so DPI state does not
 * carry into the next test.
 */
#include "tests/boxes/box_window_fixture.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/runtime/dispatcher_executor.h"
#include "tests/kit/private_display.h"
#include "ui/boxes/run_actions.h"
#include "ui/kit/bitmap.h"
#include "ui/kit/container.h"
#include "ui/kit/image_store.h"
#include "ui/kit/label.h"
#include "ui/kit/native_window.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/skin_context.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/text_style.h"
#include "ui/resources/display_scale.h"
#include "ui/resources/skin_startup.h"

namespace boxes_test {
namespace {

// A 640x480 window whose floating "boxLayout" covers the whole client area in translucent black
// and starts hidden. overlayShown reports its visibility.
const char* kMainWindow = R"(<Window size="640,480">
  <VerticalLayout bkcolor="#FF101010">
    <Control name="boxLayout" float="true" pos="0,0,640,480" bkcolor="#80000000" visible="false"/>
  </VerticalLayout>
</Window>)";

// Walks the tree depth-first. An invisible control is skipped together with everything inside it,
// and labels with empty display text are not collected.
void visibleLabels(ui::kit::Control* control, std::vector<ui::kit::Label*>& labels) {
    if (!control || !control->isVisible())
        return;
    if (auto* label = dynamic_cast<ui::kit::Label*>(control); label && !label->displayText().empty())
        labels.push_back(label);
    if (auto* container = dynamic_cast<ui::kit::Container*>(control))
        for (size_t i = 0; i < container->count(); ++i)
            visibleLabels(container->itemAt(i), labels);
}

// Counts only inside `r` clipped to the bounds of `a`. Pixels of `b` are read at the same
// coordinates.
int differingPixels(const ui::kit::Bitmap& a, const ui::kit::Bitmap& b, const ui::kit::Rect& r) {
    int count = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, a.height()); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, a.width()); ++x)
            count += a.pixelAt(x, y) != b.pixelAt(x, y) ? 1 : 0;
    return count;
}

}  // namespace

void BoxWindowTest::SetUpTestSuite() {
    // The static flag makes the services start once per process, even across suites. Without a
    // display nothing is started, and SetUp then fails each test instead.
    static bool started = false;
    if (started || kit_test::privateDisplay().empty())
        return;
    started = true;
    startWindowThreadServices();
    ui::resources::initSkinResources();
    ui::resources::registerSkinFonts();
}

void BoxWindowTest::SetUp() {
    ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
    setScale(1.0f);
    // Quit requests are recorded rather than carried out, so tests can assert on the exit codes
    // and keep running.
    msg::setQuitHook([this](int code) { quitCodes.push_back(code); });
    // A successful load is expected to return false here.
    ASSERT_FALSE(owner.loadLayoutText(kMainWindow, "main.xml"));
    ASSERT_TRUE(owner.create());
    owner.centre();
    owner.show();
    ASSERT_TRUE(pumpUntil([&] { return mapped(owner); }));
}

void BoxWindowTest::TearDown() {
    // The hook captures `this`, which dies with the fixture, so it is cleared before that happens.
    msg::setQuitHook({});
    setScale(1.0f);
}

bool BoxWindowTest::overlayShown() const {
    return owner.findControl("boxLayout")->isVisible();
}

// Thirty rounds, each draining every pending event and then sleeping 2 ms. That gives timers and
// the X server at least about 60 ms.
void BoxWindowTest::pump() {
    for (int i = 0; i < 30; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs one event per round instead of draining. It checks done() once more after the deadline, so
// a condition met at the last moment still counts.
bool BoxWindowTest::pumpUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

bool BoxWindowTest::mapped(ui::kit::Window& window) {
    // A window that has no native window yet counts as not mapped.
    GtkWidget* top = window.native() ? window.native()->toplevel() : nullptr;
    return top && gtk_widget_get_mapped(top);
}

int BoxWindowTest::mappedToplevels() {
    // The list must be freed with g_list_free. The widgets in it are not referenced by the list,
    // so they are not unreffed.
    GList* windows = gtk_window_list_toplevels();
    int count = 0;
    for (GList* item = windows; item; item = item->next)
        count += gtk_widget_get_mapped(GTK_WIDGET(item->data)) ? 1 : 0;
    g_list_free(windows);
    return count;
}

void BoxWindowTest::click(ui::kit::Window& window, const std::string& control) {
    window.layoutIfNeeded();
    click(window, window.findControl(control));
}

void BoxWindowTest::click(ui::kit::Window& window, const ui::kit::Control* control) {
    ASSERT_NE(control, nullptr);
    pumpUntil([&] { return mapped(window); });
    pump();
    // Lays out after pumping so the rect reflects the current size. The click goes to the centre,
    // so a rect of 10,20,110,60 is clicked at 60,40.
    window.layoutIfNeeded();
    const ui::kit::Rect& r = control->rect();
    clickAt(window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void BoxWindowTest::clickAt(ui::kit::Window& window, ui::kit::Point at) {
    pumpUntil([&] { return mapped(window); });
    pump();
    gint x = 0, y = 0;
    // The origin is the toplevel's position on the root window. Adding `at` turns client
    // coordinates into the screen coordinates xdotool expects, and the 0.05 s pause lets the
    // pointer settle before the click.
    gdk_window_get_origin(gtk_widget_get_window(window.native()->toplevel()), &x, &y);
    const std::string command = "xdotool mousemove " + std::to_string(x + at.x) + " " +
                                std::to_string(y + at.y) + " sleep 0.05 click 1";
    // runWithDisplay's result is xdotool's exit status. Anything other than 0 fails the test.
    ASSERT_EQ(kit_test::runWithDisplay(command), 0);
}

void BoxWindowTest::setScale(float factor) {
    const ui::resources::DisplayScale scale = ui::resources::displayScaleForFactor(factor);
    ui::kit::setDpiScale(scale.factor, scale.fontOffset);
    // Images decoded at the previous scale are dropped so they are not reused, and the fonts are
    // registered again for the new scale.
    ui::kit::clearSkinImages();
    ui::resources::registerSkinFonts();
}

void BoxWindowTest::checkTexts(ui::kit::Window& window, const std::string& what) {
    // A single render of the window with every text present. Each label's blanked render is
    // compared against it.
    const ui::kit::Bitmap painted = ui::kit::renderWindow(window);
    const ui::kit::Size size = window.size();
    std::vector<ui::kit::Label*> labels;
    visibleLabels(window.root(), labels);
    ASSERT_FALSE(labels.empty()) << what;
    for (ui::kit::Label* label : labels) {
        const std::string text = label->text();
        const std::string where = what + " / " + label->name() + " \"" + label->displayText() + "\"";
        // Laid out again after the last text came back, and copied: a control that sizes itself to its
        // text moves when the text goes.
        window.layoutIfNeeded();
        const ui::kit::Rect r = label->rect();
        // The label's rect must lie wholly inside the window.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= size.width && r.bottom <= size.height) << where;
        const ui::kit::Rect& pad = label->textPadding();
        // The room is the width minus the horizontal padding. Single-line text gets one pixel of
        // slack, so a width of 100 with padding 8 on each side leaves room 84 and accepts text up
        // to 85 wide.
        const int room = r.width() - pad.left - pad.right;
        const ui::kit::TextStyle style = label->textStyle();
        // Multiline text is wrapped at `room` and compared with the full rect height. Vertical
        // padding is not subtracted.
        if (style.multiline)
            EXPECT_LE(ui::kit::measureText(label->displayText(), style, room).height, r.height()) << where;
        else
            EXPECT_LE(label->measureDisplayText().width, room + 1) << where;
        // The label is rendered blank and then its text is restored. Some pixel inside its rect
        // must differ, which proves the text was really drawn there.
        label->setText("");
        const ui::kit::Bitmap blank = ui::kit::renderWindow(window);
        label->setText(text);
        EXPECT_GT(differingPixels(painted, blank, r), 0) << where;
    }
}

namespace {

// WCAG relative luminance with the sRGB linearisation. The alpha byte is ignored.
double luminance(std::uint32_t argb) {
    auto channel = [](std::uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((argb >> 16) & 0xFF) + 0.7152 * channel((argb >> 8) & 0xFF) +
           0.0722 * channel(argb & 0xFF);
}

double contrast(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 to 21. White against black gives 1.05 / 0.05 = 21, and the checks
    // below require at least 3.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

void BoxWindowTest::checkFocusRing(ui::kit::Window& window, const std::string& what) {
    window.layoutIfNeeded();
    const ui::kit::Control* target = window.keyTarget();
    ASSERT_NE(target, nullptr) << what << ": no default button";
    ASSERT_TRUE(window.showsFocusRing(target)) << what;
    const ui::kit::Bitmap painted = ui::kit::renderWindow(window);
    const ui::kit::Rect r = target->rect();
    // Samples the button's middle row with a band width of at least 2 px. With band 2 that means
    // the outer band at left+1, the inner band at left+3, the interior at left+5 and the
    // surroundings at left-1.
    const int band = std::max(2, ui::kit::scaled(2));
    const int y = (r.top + r.bottom) / 2;
    const std::uint32_t outer = painted.pixelAt(r.left + band / 2, y);
    const std::uint32_t inner = painted.pixelAt(r.left + band + band / 2, y);
    const std::uint32_t inside = painted.pixelAt(r.left + 2 * band + 1, y);
    const std::uint32_t around = painted.pixelAt(std::max(0, r.left - 1), y);
    const std::string where = what + " / " + target->name() + " \"" + target->displayText() + "\"";
    // At least one band must reach 3:1 against the interior and one against the surroundings. The
    // two bands must also reach 3:1 against each other.
    EXPECT_GE(std::max(contrast(outer, inside), contrast(inner, inside)), 3.0) << where;
    EXPECT_GE(std::max(contrast(outer, around), contrast(inner, around)), 3.0) << where;
    EXPECT_GE(contrast(outer, inner), 3.0) << where;
}

}  // namespace boxes_test
