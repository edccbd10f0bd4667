// Every box painted offscreen at each display scale: each text is drawn, inside its control, inside the
// window.

#include <string>
#include <vector>

#include "tests/boxes/box_window_fixture.h"
#include "ui/boxes/box_catalogue.h"
#include "ui/boxes/downloader_box.h"
#include "ui/boxes/downloader_error_box.h"
#include "ui/boxes/to32_player_frame.h"

namespace boxes_test {
namespace {

using BoxPaintTest = BoxWindowTest;

// Opens ten boxes at each of three scales and checks their labels, and their focus ring where they
// have a button. It then closes each box and waits until it is destroyed before opening the next
// one, so no two boxes are up at once.
TEST_F(BoxPaintTest, EveryBoxShowsItsTextsAndItsDefaultButtonInsideTheWindowAtEveryScale) {
    struct Opener {
        const char* name;
        std::function<ui::kit::Window*()> open;
    };
    // A default-constructed overlay shared by the boxes that take one. The lambdas capture it and
    // `owner` by reference, so it has to outlive the loop.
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
        {"exit", [&]() -> ui::kit::Window* { return DownloaderBox::open(&owner, RunState::Initial, {}); }},
        {"exit while downloading",
         [&]() -> ui::kit::Window* { return DownloaderBox::open(&owner, RunState::Downloading, {}); }},
        {"download error", [&]() -> ui::kit::Window* { return DownloaderErrorBox::open(&owner, {}, {}); }},
        {"32-bit switch",
         [&]() -> ui::kit::Window* { return MRTo32PlayerFrame::open(&owner, [] { return false; }, {}); }},
    };
    // setScale also forgets decoded images and registers the fonts again, so each pass paints with
    // the assets for its own factor.
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        setScale(factor);
        for (const Opener& opener : openers) {
            // std::to_string of a float gives six decimals, so a failure reads for example "exit
            // at 1.500000".
            const std::string what = std::string(opener.name) + " at " + std::to_string(factor);
            ui::kit::Window* window = opener.open();
            ASSERT_NE(window, nullptr) << what;
            bool gone = false;
            // The final wait depends on this flag to know the box was really destroyed, not only
            // asked to close.
            window->addDestroyHandler([&] { gone = true; });
            // The checks need a mapped toplevel. pumpUntil gives up after its default 20 s, and
            // then the assertion fails.
            ASSERT_TRUE(pumpUntil([&] { return mapped(*window); })) << what;
            checkTexts(*window, what);
            // The switch window has no button: it closes on its own.
            if (std::string(opener.name) != "32-bit switch")
                checkFocusRing(*window, what);
            window->requestClose();
            ASSERT_TRUE(pumpUntil([&] { return gone; })) << what;
        }
    }
}

}  // namespace
}  // namespace boxes_test
