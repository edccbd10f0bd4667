#pragma once
// One whole run per test in a folder of its own, on an X server of its own, with a hard deadline: when a run
// hangs, the program is ended, the test fails saying so, and the process gives up soon after, never waiting
// for the runner. When a test ends, every event its run left at the collection service is checked
// against the catalogue.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "standin/services/harness/temp_folder.h"
#include "standin/user/job_steps.h"
#include "standin/user/main_job.h"
#include "standin/user/window_driver.h"

namespace e2e_test {

using namespace std::chrono_literals;

// The offer of a plain player installation: an edition and an OpenID, no package (too short) and no game.
inline constexpr const char* kPlainOffer = "mirelo9_x_10086_x.run";

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Prepares the run (the folder is filled in); fails the test when it cannot.
    standin::MainJob& prepare(standin::JobSetup setup);
    // Starts the program; the driver works its windows.
    standin::WindowDriver start();
    // Starts the program; its process id (ended at the deadline like the one start() starts).
    pid_t launch();

    // Milliseconds left before the hard deadline.
    std::chrono::milliseconds left() const;
    // The program's exit status once it ended, within what is left.
    std::optional<int> exitStatus();

    std::unique_ptr<standin::TempFolder> folder;
    std::unique_ptr<standin::MainJob> job;

  private:
    void watch();

    std::chrono::steady_clock::time_point deadline_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    pid_t program_ = -1;
    std::thread watchdog_;
};

// The size of a regular file under `folder` that has exactly `size` bytes, if any (the package left
// behind, whatever its name).
bool holdsFileOfSize(const std::string& folder, std::uintmax_t size);

}  // namespace e2e_test
