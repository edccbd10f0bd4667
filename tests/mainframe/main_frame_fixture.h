#pragma once
// The main window on a private X server, against the process's model with the fields the tests touch
// reset, a private home, loopback addresses that nothing answers, and a network that the desktop reports.

#include <memory>
#include <string>

#include "model/downloader_model.h"
#include "tests/boxes/box_window_fixture.h"
#include "tests/support/private_home.h"
#include "ui/mainframe/main_frame.h"

namespace mainframe_test {

class MainFrameTest : public boxes_test::BoxWindowTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    static QVDownloaderModel& model() { return QVDownloaderModel::instance(); }
    // Creates and shows the main window; the player check's answer (no player running) makes it ready.
    QVDownloaderMainFrame* open();
    // Creates and shows the main window, and leaves its start-up checks running.
    QVDownloaderMainFrame* show();
    // Closes the main window and waits until it is gone.
    void closeFrame();
    // A button of an open box by its label, or null.
    static ui::kit::Control* boxButton(ui::kit::Window& box, const std::string& label);
    // Closes the box of `key` when it is open, waiting until it is gone.
    static void closeBox(const std::string& key);
    bool shown(const char* control) const;

    std::unique_ptr<test_support::PrivateHome> home;
    QVDownloaderMainFrame* frame = nullptr;
    bool frameGone = false;
};

}  // namespace mainframe_test
