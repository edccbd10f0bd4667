// The exit confirmation, the download error box and the 32-bit switch window, driven by real clicks.

#include <rapidjson/document.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "model/downloader_model.h"
#include "report/reporter.h"
#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/boxes/box_window_fixture.h"
#include "ui/boxes/download_failure.h"
#include "ui/boxes/downloader_box.h"
#include "ui/boxes/downloader_error_box.h"
#include "ui/boxes/to32_player_frame.h"
#include "ui/kit/label.h"

namespace boxes_test {
namespace {

// The collection service takes a salt of 19 characters.
constexpr const char* kSalt = "Bx7kSalt4711QmZp0Lw";
// The same value goes to both the service settings and the reporter, together with kSalt, so both
// sides use one configuration.
constexpr long long kMultiplier = 7919;

// An empty subclass, so these tests appear under their own suite name.
class SpecialWindowsTest : public BoxWindowTest {};

// The "user_cancel" events the collection service has received so far: reason and timing.
std::vector<std::pair<std::string, std::string>> cancelsReceived(const standin::StandinProcess& service) {
    // Each line of collection.jsonl is parsed as a JSON array of events, and lines that are not
    // arrays are skipped. Pairs are kept in file order, so back() is the latest cancel.
    std::vector<std::pair<std::string, std::string>> cancels;
    for (const std::string& line : service.readLines("collection.jsonl")) {
        rapidjson::Document batch;
        batch.Parse(line.c_str());
        if (!batch.IsArray())
            continue;
        for (const auto& event : batch.GetArray()) {
            if (std::string(event["eventKey"].GetString()) != "user_cancel")
                continue;
            const auto& properties = event["properties"];
            cancels.emplace_back(properties["cancel_reason"].GetString(), properties["timing"].GetString());
        }
    }
    return cancels;
}

TEST_F(SpecialWindowsTest, QuittingFromTheExitBoxReportsWhyAndWhen) {
    standin::TempFolder temp;
    standin::writeSettingsFile(temp.path() / "service.ini", "http://127.0.0.1:1", kSalt, kMultiplier);
    // The service keeps its files under the temporary folder, and the reporter is pointed at its
    // base URL below.
    standin::StandinProcess service(temp.path() / "data", (temp.path() / "service.ini").string());
    ASSERT_TRUE(service.running()) << service.error();
    MRReporter reporter;
    // One reporter and one service serve all three cases, so events build up in the same file.
    // That is why the cases have distinct reasons.
    reporter.start("openid-boxes", "PCID-boxes", {service.baseUrl(), kSalt, kMultiplier});

    // The box is 400x204 while downloading and 436x220 otherwise. "quitDownloadLayout" is visible
    // only while downloading.
    struct Case {
        RunState runState;
        const char* reason;
        const char* timing;
        bool uploadLogs;
        int width, height;
    } cases[] = {
        {RunState::Downloading, "downloading", "DL_ING", true, 400, 204},
        {RunState::Initial, "normal", "UN_DL", false, 436, 220},
        {RunState::InstallSucceeded, "installed", "DL_DONE", false, 436, 220},
    };
    for (const Case& c : cases) {
        QVDownloaderModel model;
        // The previous case's quit unmapped the owner (see below), so it is shown again before
        // each box.
        owner.show();
        DownloaderBox* box = DownloaderBox::open(&owner, c.runState, {&reporter, &model, {}});
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size().width, c.width);
        EXPECT_EQ(box->size().height, c.height);
        EXPECT_EQ(box->findControl("quitDownloadLayout")->isVisible(), c.runState == RunState::Downloading);
        quitCodes.clear();
        click(*box, "btnLeft");
        // Waits for both the recorded quit code and the box going away.
        ASSERT_TRUE(pumpUntil([&] { return !quitCodes.empty() && DownloaderBox::current() == nullptr; }));
        EXPECT_EQ(quitCodes, std::vector<int>{0});
        EXPECT_FALSE(mapped(owner));
        // Logs are flagged for upload on exit only when quitting during a download.
        EXPECT_EQ(model.uploadLogsOnExit, c.uploadLogs) << c.reason;
        // Events reach the service asynchronously, so the test waits until the latest cancel
        // carries this case's reason. It then checks that cancel's timing too.
        ASSERT_TRUE(pumpUntil([&] {
            return !cancelsReceived(service).empty() && cancelsReceived(service).back().first == c.reason;
        })) << c.reason;
        EXPECT_EQ(cancelsReceived(service).back(),
                  std::make_pair(std::string(c.reason), std::string(c.timing)));
    }
    reporter.stop();
}

TEST_F(SpecialWindowsTest, StayingKeepsTheRunAndASecondExitBoxReplacesTheFirst) {
    QVDownloaderModel model;
    // Opening a second box makes it the current one in place of the first. Answering "btnRight" on
    // it leaves the run alone: nothing quits, the owner stays mapped and the upload flag stays
    // off.
    DownloaderBox* first = DownloaderBox::open(&owner, RunState::Downloading, {nullptr, &model, {}});
    DownloaderBox* second = DownloaderBox::open(&owner, RunState::Initial, {nullptr, &model, {}});
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(DownloaderBox::current(), second);
    click(*second, "btnRight");
    ASSERT_TRUE(pumpUntil([&] { return DownloaderBox::current() == nullptr; }));
    // Extra pumping after the close, so a late quit request would be recorded before the
    // assertions run.
    pump();
    EXPECT_TRUE(quitCodes.empty());
    EXPECT_TRUE(mapped(owner));
    EXPECT_FALSE(model.uploadLogsOnExit);
}

// "tryBtn" answers true and does not quit, while "btnCancel" answers false and records one quit.
// Opening again while a box is up returns that same box, and the answer still reaches the first
// callback.
TEST_F(SpecialWindowsTest, DownloadErrorBoxAnswersRetryOrQuits) {
    struct Case {
        const char* button;
        bool retry;
        bool quits;
    } cases[] = {{"tryBtn", true, false}, {"btnCancel", false, true}};
    for (const Case& c : cases) {
        quitCodes.clear();
        std::vector<bool> results;
        DownloaderErrorBox* box =
            DownloaderErrorBox::open(&owner, {}, [&](bool retry) { results.push_back(retry); });
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(DownloaderErrorBox::open(&owner, {}, {}), box);
        click(*box, c.button);
        ASSERT_TRUE(pumpUntil([&] { return !results.empty(); })) << c.button;
        EXPECT_EQ(results, std::vector<bool>{c.retry});
        EXPECT_EQ(quitCodes.size(), c.quits ? 1u : 0u);
        EXPECT_EQ(DownloaderErrorBox::current(), nullptr);
    }
}

TEST_F(SpecialWindowsTest, EachKindOfDownloadFailureHasItsOwnBoxWhoseRetryWorks) {
    standin::TempFolder folder;
    const std::string installFolder = folder.path().string() + "/install/";
    // The install folder's free space must be known and nonzero, because the first low-space case
    // asks for 3 GiB (3221225472 bytes) more than that.
    const std::uint64_t free = msg::freeBytesAt(installFolder).value_or(0);
    ASSERT_GT(free, 0u);
    constexpr std::uint64_t kThreeGiB = 3ull << 30;
    struct Case {
        const char* reason;
        std::uint64_t packageBytes;
        // Parts of the box's text; none: the network's download error box.
        std::vector<std::string> says;
    } cases[] = {
        {"-9_404", 0, {}},
        {"-70_0", 0, {"未通过发布者签名校验"}},
        // Other tests write to the same disk meanwhile, so the amount is left to the text's own test.
        {"-60_28", free + kThreeGiB, {installFolder, "磁盘空间不足：还需要 ", " GB（可用 "}},
        {"-60_28", 0, {installFolder, "磁盘空间不足。"}},
        {"-60_13", 0, {installFolder, "Permission denied"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        quitCodes.clear();
        std::vector<bool> results;
        ui::kit::Window* box = msg::showDownloadFailure(&owner, c.reason, installFolder, c.packageBytes, {},
                                                        [&](bool retry) { results.push_back(retry); });
        ASSERT_NE(box, nullptr);
        // Cases with no expected text must produce the network error box, and every other case
        // must produce a different box.
        EXPECT_EQ(box == DownloaderErrorBox::current(), c.says.empty());
        if (!c.says.empty()) {
            const std::string text = box->find<ui::kit::Label>("descriptlabel")->displayText();
            for (const std::string& part : c.says)
                EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
            // The local-failure texts must not contain the word the network box uses.
            EXPECT_EQ(text.find("网络"), std::string::npos) << text;
        }
        // Retry is the default button.
        click(*box, box->keyTarget());
        ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results, std::vector<bool>{true});
        EXPECT_TRUE(quitCodes.empty());
        // Lets the closed box go before the next case opens one.
        pump();
    }
}

// 5120 MiB needed with 2048 MiB free gives a missing 3072 MiB, shown as 3.0 GB, with 2.0 GB free.
// 300 less 100 shows 200 MB. Half a MiB free shows as 1 MB. A package size of 0 or an unknown free
// amount gives the short text, and EROFS gives the system's error text.
TEST_F(SpecialWindowsTest, LocalWriteTextsSayWhichFolderAndHowMuchSpaceIsMissing) {
    constexpr std::uint64_t kMiB = 1ull << 20;
    struct Case {
        int error;
        std::uint64_t packageBytes;
        std::optional<std::uint64_t> freeBytes;
        const char* says;
    } cases[] = {
        {ENOSPC, 5120 * kMiB, 2048 * kMiB, "/data/ 所在磁盘空间不足：还需要 3.0 GB（可用 2.0 GB）"},
        {EDQUOT, 300 * kMiB, 100 * kMiB, "还需要 200 MB（可用 100 MB）"},
        {ENOSPC, 100 * kMiB, kMiB / 2, "还需要 100 MB（可用 1 MB）"},
        {ENOSPC, 0, 100 * kMiB, "/data/ 所在磁盘空间不足。"},
        {ENOSPC, 100 * kMiB, std::nullopt, "/data/ 所在磁盘空间不足。"},
        {EROFS, 100 * kMiB, 0, "Read-only file system"},
    };
    for (const Case& c : cases) {
        const std::string text = msg::localWriteFailureText({"/data/", c.error, c.packageBytes, c.freeBytes});
        EXPECT_NE(text.find(c.says), std::string::npos) << c.says << " in " << text;
    }
}

// The frame starts at spinner frame 1 with its first loading image. It must close within 1.9 to 6
// s when the version is known (the spinner's 2040 ms) and within 7.9 to 20 s otherwise (8040 ms),
// so the wait is raised to 30 s.
TEST_F(SpecialWindowsTest, SwitchWindowClosesSoonWhenTheVersionIsKnownElseAtEightSeconds) {
    struct Case {
        bool versionKnown;
        double atLeast, atMost;
    } cases[] = {{true, 1.9, 6.0}, {false, 7.9, 20.0}};
    for (const Case& c : cases) {
        bool closed = false;
        const auto start = std::chrono::steady_clock::now();
        MRTo32PlayerFrame* frame = MRTo32PlayerFrame::open(
            &owner, [&] { return c.versionKnown; }, [&] { closed = true; });
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->state().frame, 1);
        EXPECT_EQ(frame->findControl("msgiconimage")->bkImage(), "loading\\1.png");
        ASSERT_TRUE(pumpUntil([&] { return closed; }, 30));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LE(seconds, c.atMost);
        EXPECT_EQ(MRTo32PlayerFrame::current(), nullptr);
    }
}

}  // namespace
}  // namespace boxes_test
