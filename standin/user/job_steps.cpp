/*
 * Drives one run through bounded steps that poll every kPoll. It waits for the main window and its
 * Install log line, presses Install, waits for the package request, then waits for the player
 * record and checks how the program ended. Each wait first checks whether the program has exited,
 * so an early exit is reported with its status instead of as a timeout. completeRun gives all the
 * steps one shared deadline.
 */
#include "standin/user/job_steps.h"

#include <algorithm>
#include <thread>

namespace standin {
namespace {

constexpr std::chrono::milliseconds kPoll{50};
// How long a player started by a program that has ended may take to show itself.
constexpr std::chrono::milliseconds kPlayerAfterExit{10000};

using Clock = std::chrono::steady_clock;

// Time left before `end`, clamped to zero once the deadline has passed.
std::chrono::milliseconds until(Clock::time_point end) {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()),
                    std::chrono::milliseconds(0));
}

std::string seconds(std::chrono::milliseconds span) {
    // Rounds up to whole seconds: 1500 ms gives "2 s", and 1 ms gives "1 s".
    return std::to_string((span.count() + 999) / 1000) + " s";
}

}  // namespace

bool requested(MainJob& job, const std::string& path) {
    // A plain substring test on each line of the services' request log.
    for (const std::string& line : job.services().readLines("requests.jsonl")) {
        if (line.find(path) != std::string::npos)
            return true;
    }
    return false;
}

bool ScreenRunWindows::mainWindowShown() const {
    return driver_.windowOf(kMainWindow).has_value();
}

bool ScreenRunWindows::pressInstall() const {
    return driver_.click(kMainWindow, "installnowbtn");
}

std::string ScreenRunWindows::shownBox() const {
    // Checked first, so the download error box gets its own message rather than the generic title.
    if (driver_.windowOf(kDownloadErrorBox))
        return "its download error box";
    if (const auto box = driver_.windowOtherThan(kMainWindow))
        return "a box (\"" + box->title + "\")";
    return {};
}

StepError pressInstall(MainJob& job, const WindowDriver& driver, std::chrono::milliseconds timeout) {
    return pressInstall(job, ScreenRunWindows(driver), timeout);
}

StepError pressInstall(MainJob& job, const RunWindows& windows, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // Both are needed: the window may show before its button, and a click sent before the log line
    // is lost.
    while (!windows.mainWindowShown() || job.programLog().find(kInstallShownLog) == std::string::npos) {
        if (const auto status = job.waitForExit(std::chrono::milliseconds(0)))
            return "the program ended (status " + std::to_string(*status) +
                   ") before it showed its main window with the Install button";
        if (Clock::now() >= end)
            return "the main window with its Install button did not show within " + seconds(timeout);
        std::this_thread::sleep_for(kPoll);
    }
    if (!windows.pressInstall())
        return "the click on Install did not reach the main window";
    // The request wait gets only what is left of this step's timeout.
    return awaitPackageRequest(job, until(end));
}

StepError awaitPackageRequest(MainJob& job, std::chrono::milliseconds timeout) {
    // With a 60 s timeout the bound is 20 s; with 5 s left it is 5 s.
    const auto bound = std::min(timeout, std::chrono::milliseconds(kInstallToRequest));
    const auto end = Clock::now() + bound;
    while (job.requestedPackage().empty()) {
        if (const auto status = job.waitForExit(std::chrono::milliseconds(0)))
            return "the program ended (status " + std::to_string(*status) + ") before the download started";
        if (Clock::now() >= end)
            return "the package was not asked for within " + seconds(bound) + " of the press on Install";
        std::this_thread::sleep_for(kPoll);
    }
    return {};
}

StepError finishRun(MainJob& job, const WindowDriver& driver, std::chrono::milliseconds timeout) {
    return finishRun(job, ScreenRunWindows(driver), timeout);
}

StepError finishRun(MainJob& job, const RunWindows& windows, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (job.playerRecord().empty()) {
        // A box seen at any poll fails the step before the exit status is looked at.
        if (const std::string box = windows.shownBox(); !box.empty())
            return "the program shows " + box + " instead of installing";
        if (const auto status = job.waitForExit(std::chrono::milliseconds(0))) {
            // The player the program started writes its record on its own, maybe after the program ended.
            if (*status == 0 && job.waitForPlayer(std::min(until(end), kPlayerAfterExit)))
                break;
            return "the program ended (status " + std::to_string(*status) + ") before it started the player";
        }
        if (Clock::now() >= end)
            return "the player was not started within " + seconds(timeout);
        std::this_thread::sleep_for(kPoll);
    }
    // After the break the program has already ended, so this returns at once; otherwise it may
    // wait out the rest of the timeout.
    const auto status = job.waitForExit(until(end));
    if (!status)
        return "the program was still running after the player started";
    if (*status != 0)
        return "the program ended with status " + std::to_string(*status);
    if (!job.packageServedWhole())
        return "the services did not send the whole package";
    if (job.programLog().find(kSignatureOkLog) == std::string::npos)
        return "the program did not log that the package's signature held";
    const std::string home = job.home().string() + "/";
    // The trailing slash keeps a sibling folder whose name starts with the home's from passing.
    if (job.installFolder().rfind(home, 0) != 0)
        return "the player was installed into " + job.installFolder() + ", outside the run's home " + home;
    if (!job.playerAlive())
        return "the player is not running";
    return {};
}

StepError completeRun(MainJob& job, const RunWindows& windows, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // `end` is fixed before pressInstall, so finishRun gets what remains of one timeout, not a
    // fresh one.
    if (StepError error = pressInstall(job, windows, timeout); !error.empty())
        return error;
    return finishRun(job, windows, until(end));
}

StepError completeRun(MainJob& job, std::chrono::milliseconds timeout) {
    // `driver` must outlive the ScreenRunWindows that refers to it; both last until this call
    // returns.
    const WindowDriver driver(job.start());
    return completeRun(job, ScreenRunWindows(driver), timeout);
}

}  // namespace standin
