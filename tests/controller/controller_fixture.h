#pragma once
// The controller on a private X server with the program's skin and main window: a private home, the
// stand-in services as every host, a reporter sending to them, and a system probe a test may replace.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/qv_downloader_impl.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "standin/services/harness/standin_process.h"
#include "tests/boxes/box_window_fixture.h"
#include "tests/support/private_home.h"
#include "ui/boxes/message_box_window.h"
#include "utility/system_probe.h"

namespace controller_test {

// An event the collection service received: its key and its string properties.
struct ReceivedEvent {
    std::string key;
    std::map<std::string, std::string> properties;
};

class ControllerTest : public boxes_test::BoxWindowTest {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes the version queries see `facts`.
    static void pretendSystem(const utility::usystem::SystemFacts& facts);
    std::vector<ReceivedEvent> eventsReceived() const;
    // Waits until the service has received an event of `key`; returns the last one.
    bool waitForEvent(const std::string& key, ReceivedEvent* event = nullptr) const;
    // The open box showing `text`, after it is on screen; null when none opens.
    msg::MessageBoxWindow* waitForBox(const std::string& text);
    // Clicks button `index` (from 0) of the box's button row.
    void clickBoxButton(msg::MessageBoxWindow* box, std::size_t index);
    // Closes the main window and serves the window thread until it is gone.
    void closeMainFrame();
    // Rebuilds the controller on the process's reporter, which the failure reports with logs use; the
    // controller's shutdown stops it for good, so one test at most may call this.
    void useProcessReporter();

    // The settings the controller is built with: every page on the stand-in services.
    controller::ControllerSettings controllerSettings() const;
    // The installation help page.
    std::string helpUrl() const { return service->baseUrl() + "/help/install-error.html"; }

    std::unique_ptr<test_support::PrivateHome> home;
    std::unique_ptr<standin::StandinProcess> service;
    QVDownloaderModel model;
    std::unique_ptr<MRReporter> reporter;
    std::unique_ptr<QVDownloaderImpl> impl;
};

}  // namespace controller_test
