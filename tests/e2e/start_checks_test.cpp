#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "standin/user/screen_windows.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/event_catalogue.h"

extern char** environ;

namespace e2e_test {
namespace {

namespace fs = std::filesystem;

// A machine without hardware virtualisation: no hypervisor, vmx or svm among the CPU flags, and a named
// mainboard.
std::map<std::string, std::string> machineWithoutVirtualisation() {
    return {{"/proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nflags\t\t: fpu sse sse2 ssse3\n\n"},
            {"/sys/class/dmi/id/board_name", "Board X1\n"},
            {"/sys/class/dmi/id/board_vendor", "Maker Y\n"}};
}

struct OfferCase {
    const char* name;
    // The offer box opens on its default button, "下载Mirelo 5"; Tab goes on from there.
    const char* keys;
    const char* answer;
    // Install pressed while the offer still waits for its answer, before the window is ready.
    bool installFirst;
    // The edition entry whose package the run installs, and the key its installer records.
    const char* entry;
    const char* installKey;
};

void PrintTo(const OfferCase& c, std::ostream* out) {
    *out << c.name;
}

class VirtualisationOffTest : public EndToEndTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(VirtualisationOffTest, OffersMirelo5AndTheAnswerDecidesTheEdition) {
    const OfferCase& c = GetParam();
    prepare({.offerName = kPlainOffer,
             .machineFiles = machineWithoutVirtualisation(),
             .kvmDevice = (folder->path() / "no-kvm").string()});
    const standin::WindowDriver driver = start();
    ASSERT_TRUE(job->waitForLog("vt open status ", left()));
    ASSERT_NE(job->programLog().find("vt open status 0"), std::string::npos) << job->programLog();
    const auto offer = driver.waitForOtherWindow(standin::kMainWindow, left());
    ASSERT_TRUE(offer) << "no Mirelo 5 offer";
    if (c.installFirst) {
        ASSERT_TRUE(job->waitForLog(standin::kInstallShownLog, left()));
        // The user drags the offer off the main window to reach Install under it.
        const auto main = driver.windowOf(standin::kMainWindow);
        ASSERT_TRUE(main);
        ASSERT_TRUE(standin::runXdotool("windowmove --sync " + std::to_string(offer->id) + " " +
                                        std::to_string(main->x) + " " +
                                        std::to_string(main->y + main->height)));
        ASSERT_TRUE(driver.click(standin::kMainWindow, "installnowbtn"));
    }
    ASSERT_TRUE(driver.pressKeys(*offer, c.keys));
    // Pressed before the answer, Install waits for it and then goes on by itself.
    const standin::StepError error = c.installFirst ? standin::awaitPackageRequest(*job, left())
                                                    : standin::pressInstall(*job, driver, left());
    ASSERT_EQ(error, "");
    ASSERT_TRUE(job->waitForPlayer(left()));
    EXPECT_EQ(exitStatus(), 0);

    // The answer's edition was installed, and no other edition's package was asked for: a press that did
    // not wait for the answer would have fetched Mirelo 9.
    EXPECT_EQ(job->requestedPackage(), c.entry);
    for (const standin::EditionPackage& edition : standin::kEditionPackages) {
        if (edition.entry != std::string(c.entry)) {
            EXPECT_EQ(job->services().arrivals(job->packagePath(edition.entry)), 0u) << edition.entry;
        }
    }
    EXPECT_TRUE(job->packageServedWhole());
    EXPECT_EQ(job->installKey(), c.installKey);
    const auto events = job->events();
    const auto at = [&events](const std::string& key) {
        return std::find_if(events.begin(), events.end(), [&key](const auto& e) { return e.key == key; }) -
               events.begin();
    };
    ASSERT_EQ(at("downloader_no_vt_mr5_display"), 1);
    ASSERT_LT(at(c.answer), std::ssize(events));
    ASSERT_LT(at("downloader_start_install"), std::ssize(events));
    // The answer is reported once its action ran: after the installation it resumed, when Install waited.
    EXPECT_EQ(at(c.answer) > at("downloader_start_install"), c.installFirst);
    // A machine without a mainboard to query sends both empty.
    const bool board = fs::exists("/sys/class/dmi/id/board_name");
    EXPECT_EQ(events[1].members.at("motherboard_brand"), board ? "Maker Y" : "");
    EXPECT_EQ(events[1].members.at("motherboard_name"), board ? "Board X1" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, VirtualisationOffTest,
    ::testing::Values(OfferCase{"Mirelo5", "Return", "downloader_no_vt_mr5_click_mr5", false, "mnq5",
                                "Software\\orvelle\\Mirelo"},
                      OfferCase{"Mirelo9", "Tab Return", "downloader_no_vt_mr5_click_mr9", false, "mnq9",
                                "Software\\orvelle\\Mirelo9"},
                      OfferCase{"InstallPressedBeforeTheAnswerMirelo5", "Return",
                                "downloader_no_vt_mr5_click_mr5", true, "mnq5", "Software\\orvelle\\Mirelo"}),
    [](const auto& info) { return info.param.name; });

TEST_F(EndToEndTest, SecondCopyRaisesTheFirstAndEnds) {
    prepare({.offerName = kPlainOffer});
    const standin::WindowDriver driver = start();
    const auto first = driver.waitForWindow(standin::kMainWindow, left());
    ASSERT_TRUE(first);
    // Another program's window now lies over the first copy's (raised again should the first copy still
    // be bringing its window forward as it starts).
    standin::CoverWindow cover;
    const auto covered = std::chrono::steady_clock::now() + left();
    while (standin::isTopmost(*first) && std::chrono::steady_clock::now() < covered) {
        std::this_thread::sleep_for(50ms);
        cover.raise();
    }
    ASSERT_FALSE(standin::isTopmost(*first));

    // The second copy hands over to the first and ends without a window of its own.
    ASSERT_GT(job->start(), 0);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_TRUE(job->waitForLog("It's exist", left()));
    EXPECT_TRUE(job->waitForLog("onHandleWindowIPC, msg = 11123", left()));
    const auto end = std::chrono::steady_clock::now() + left();
    while (!standin::isTopmost(*first) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(standin::isTopmost(*first)) << "the first copy's window was not raised";
}

// A player left running from an earlier installation; ended when the test ends, whatever happened.
class EarlierPlayer {
  public:
    explicit EarlierPlayer(const fs::path& folder) {
        const fs::path copy = folder / "vurezeda";
        fs::create_directories(folder);
        fs::copy_file(fs::path(MIRELO_STANDIN_PLAYER_DIR) / "vurezeda", copy);
        std::string path = copy.string();
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~EarlierPlayer() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // True once it was ended by a signal; waits up to `timeout`.
    bool endedBySignal(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (!ended_ && std::chrono::steady_clock::now() < end) {
            ended_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended_)
                std::this_thread::sleep_for(50ms);
        }
        return ended_ && WIFSIGNALED(status);
    }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

TEST_F(EndToEndTest, RunningPlayerIsEndedWhenTheUserGoesOn) {
    prepare({.offerName = kPlainOffer});
    EarlierPlayer player(job->folder() / "earlier");
    ASSERT_GT(player.pid(), 0);

    const standin::WindowDriver driver = start();
    const auto prompt = driver.waitForOtherWindow(standin::kMainWindow, left());
    ASSERT_TRUE(prompt) << "no running-player prompt";
    // The keyboard walks the box: its close button, "cancel the installation", "go on with it".
    ASSERT_TRUE(driver.pressKeys(*prompt, "Tab Tab Tab Return"));
    EXPECT_TRUE(player.endedBySignal(left())) << "the running player was not ended";
    ASSERT_EQ(standin::pressInstall(*job, driver, left()), "");
    EXPECT_TRUE(job->waitForPlayer(left()));
    EXPECT_EQ(exitStatus(), 0);
}

}  // namespace
}  // namespace e2e_test
