// The program on Wayland: a headless weston of the test's own, the windows worked through the
// accessibility bus as a screen reader works them; the program has no X display to fall back to.

#include <gtest/gtest.h>

#include <thread>

#include "standin/user/accessible_windows.h"
#include "standin/user/wayland_session.h"
#include "tests/e2e/e2e_fixture.h"

namespace e2e_test {
namespace {

class WaylandEndToEndTest : public EndToEndTest {
  protected:
    // Prepares a plain run whose program shows its windows on the session's weston.
    void prepareOnWayland(std::vector<std::string> environment = {}) {
        session = std::make_unique<standin::WaylandSession>(folder->path() / "wayland");
        ASSERT_TRUE(session->ready()) << session->error();
        const std::vector<std::string> desktop = session->environment();
        environment.insert(environment.end(), desktop.begin(), desktop.end());
        prepare({.offerName = kPlainOffer,
                 .environment = environment,
                 .removedEnvironment = standin::WaylandSession::removedEnvironment()});
    }

    // Waits, within the deadline, until the main window shows on the accessibility bus.
    bool awaitMainWindow(const standin::AccessibleWindows& windows) {
        while (!windows.mainWindowShown()) {
            if (left().count() == 0 || job->waitForExit(0ms))
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    std::unique_ptr<standin::WaylandSession> session;
};

// A folder too deep for a socket's path is named as such, not as a compositor that failed to start.
TEST_F(WaylandEndToEndTest, TooLongSocketPathIsSaidAsSuch) {
    const standin::WaylandSession session(folder->path() / std::string(120, 'w'));
    EXPECT_FALSE(session.ready());
    EXPECT_NE(session.error().find("path is too long for a socket"), std::string::npos) << session.error();
}

TEST_F(WaylandEndToEndTest, PlainInstallationWorkedThroughTheAccessibilityBus) {
    prepareOnWayland();
    const pid_t program = launch();
    const standin::AccessibleWindows windows(program);
    ASSERT_TRUE(awaitMainWindow(windows)) << job->programOutput();
    EXPECT_TRUE(standin::windowsOf(program).empty()) << "the program has windows on the X display";
    ASSERT_EQ(standin::completeRun(*job, windows, left()), "");
}

TEST_F(WaylandEndToEndTest, SecondCopyHandsItsActivationTokenToTheFirst) {
    // What a launcher gives a program it starts; the copy holding the lock has no use for it.
    const std::string token = "launcher-token_TIME4242";
    prepareOnWayland({"XDG_ACTIVATION_TOKEN=" + token});
    const standin::AccessibleWindows first(launch());
    ASSERT_TRUE(awaitMainWindow(first)) << job->programOutput();

    const pid_t second = job->start();
    ASSERT_GT(second, 0);
    EXPECT_EQ(job->waitForExit(left()), 0) << "the second copy did not hand over and end";
    // The first copy got the token with the message and gave it to the display with the presentation.
    EXPECT_TRUE(job->waitForLog("onHandleWindowIPC, msg = 11123, with an activation token", left()));
    EXPECT_TRUE(job->waitForLog(
        "present with an activation token of " + std::to_string(token.size()) + " characters", left()))
        << job->programLog();
    EXPECT_TRUE(first.mainWindowShown());
}

}  // namespace
}  // namespace e2e_test
