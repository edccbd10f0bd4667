// Every box painted offscreen at each display scale: each text is drawn, inside its control, inside the
// window.

#include <string>
#include <vector>

#include "tests/boxes/box_window_fixture.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/boxes/downloader_box.h"
#include "ui/boxes/downloader_error_box.h"
#include "ui/boxes/to32_player_frame.h"
#include "ui/kit/bitmap.h"
#include "ui/kit/label.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/text_style.h"

namespace boxes_test {
namespace {

class BoxPaintTest : public BoxWindowTest {
  protected:
    static void visibleLabels(ui::kit::Control* control, std::vector<ui::kit::Label*>& labels) {
        if (!control || !control->isVisible())
            return;
        if (auto* label = dynamic_cast<ui::kit::Label*>(control); label && !label->displayText().empty())
            labels.push_back(label);
        if (auto* container = dynamic_cast<ui::kit::Container*>(control))
            for (size_t i = 0; i < container->count(); ++i)
                visibleLabels(container->itemAt(i), labels);
    }

    static int differingPixels(const ui::kit::Bitmap& a, const ui::kit::Bitmap& b, const ui::kit::Rect& r) {
        int count = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, a.height()); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, a.width()); ++x)
                count += a.pixelAt(x, y) != b.pixelAt(x, y) ? 1 : 0;
        return count;
    }

    // Each shown text: its control lies in the window, the text fits its control, and painting it
    // changes pixels there.
    static void checkTexts(ui::kit::Window& window, const std::string& what) {
        const ui::kit::Bitmap painted = ui::kit::renderWindow(window);
        const ui::kit::Size size = window.size();
        std::vector<ui::kit::Label*> labels;
        visibleLabels(window.root(), labels);
        ASSERT_FALSE(labels.empty()) << what;
        for (ui::kit::Label* label : labels) {
            const std::string text = label->text();
            const std::string where = what + " / " + label->name() + " \"" + label->displayText() + "\"";
            const ui::kit::Rect& r = label->rect();
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= size.width && r.bottom <= size.height)
                << where;
            const ui::kit::Rect& pad = label->textPadding();
            const int room = r.width() - pad.left - pad.right;
            const ui::kit::TextStyle style = label->textStyle();
            if (style.multiline)
                EXPECT_LE(ui::kit::measureText(label->displayText(), style, room).height, r.height())
                    << where;
            else
                EXPECT_LE(label->measureDisplayText().width, room + 1) << where;
            label->setText("");
            const ui::kit::Bitmap blank = ui::kit::renderWindow(window);
            label->setText(text);
            EXPECT_GT(differingPixels(painted, blank, r), 0) << where;
        }
    }
};

TEST_F(BoxPaintTest, EveryBoxShowsItsTextsInsideTheWindowAtEveryScale) {
    struct Opener {
        const char* name;
        std::function<ui::kit::Window*()> open;
    };
    const msg::Overlay noOverlay;
    const Opener openers[] = {
        {"installing", [&]() -> ui::kit::Window* { return msg::showInstallingBox(&owner); }},
        {"player running", [&]() -> ui::kit::Window* { return msg::showPlayerRunningBox(&owner, {}, {}); }},
        {"low space", [&]() -> ui::kit::Window* { return msg::showLowSpaceBox(&owner, noOverlay, {}); }},
        {"licence",
         [&]() -> ui::kit::Window* { return msg::showLicenceReminderBox(&owner, noOverlay, "", {}); }},
        {"virtualisation",
         [&]() -> ui::kit::Window* { return msg::showVirtualisationOffBox(&owner, {}, {}, {}); }},
        {"ssd",
         [&]() -> ui::kit::Window* { return msg::showSsdSuggestionBox(&owner, "/media/<b>x", "/", {}, {}); }},
        {"exit", [&]() -> ui::kit::Window* { return DownloaderBox::open(&owner, 0, {}); }},
        {"exit while downloading", [&]() -> ui::kit::Window* { return DownloaderBox::open(&owner, 1, {}); }},
        {"download error", [&]() -> ui::kit::Window* { return DownloaderErrorBox::open(&owner, {}, {}); }},
        {"32-bit switch",
         [&]() -> ui::kit::Window* { return MRTo32PlayerFrame::open(&owner, [] { return false; }, {}); }},
    };
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        setScale(factor);
        for (const Opener& opener : openers) {
            const std::string what = std::string(opener.name) + " at " + std::to_string(factor);
            ui::kit::Window* window = opener.open();
            ASSERT_NE(window, nullptr) << what;
            bool gone = false;
            window->addDestroyHandler([&] { gone = true; });
            ASSERT_TRUE(pumpUntil([&] { return mapped(*window); })) << what;
            checkTexts(*window, what);
            window->requestClose();
            ASSERT_TRUE(pumpUntil([&] { return gone; })) << what;
        }
    }
}

}  // namespace
}  // namespace boxes_test
