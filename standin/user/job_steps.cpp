#include "standin/user/job_steps.h"

#include <thread>

namespace standin {
namespace {

constexpr std::chrono::milliseconds kPressEvery{400};
constexpr std::chrono::milliseconds kPoll{50};

}  // namespace

bool requested(MainJob& job, const std::string& path) {
    for (const std::string& line : job.services().readLines("requests.jsonl")) {
        if (line.find(path) != std::string::npos)
            return true;
    }
    return false;
}

StepError pressInstall(MainJob& job, const WindowDriver& driver, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!driver.windowOf(kMainWindow)) {
        if (const auto status = job.waitForExit(std::chrono::milliseconds(0)))
            return "the program ended (status " + std::to_string(*status) +
                   ") before it showed its main window";
        if (std::chrono::steady_clock::now() >= end)
            return "the main window did not show within " + std::to_string(timeout.count()) + " ms";
        std::this_thread::sleep_for(kPoll);
    }
    const std::string package = job.packageUrl().substr(job.packageUrl().rfind('/'));
    while (!requested(job, package)) {
        if (const auto status = job.waitForExit(std::chrono::milliseconds(0)))
            return "the program ended (status " + std::to_string(*status) + ") before the download started";
        if (std::chrono::steady_clock::now() >= end)
            return "pressing Install never started the package download";
        driver.click(kMainWindow, "installnowbtn");
        std::this_thread::sleep_for(kPressEvery);
    }
    return {};
}

StepError completeRun(MainJob& job, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    WindowDriver driver(job.start());
    if (StepError error = pressInstall(job, driver, timeout); !error.empty())
        return error;
    const auto left = [&end] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    };
    if (!job.waitForPlayer(left()))
        return "the player was not started within " + std::to_string(timeout.count()) + " ms";
    const auto status = job.waitForExit(left());
    if (!status)
        return "the program was still running after the player started";
    if (*status != 0)
        return "the program ended with status " + std::to_string(*status);
    return {};
}

}  // namespace standin
