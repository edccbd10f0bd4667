/*
 * Runs each end-to-end test under a watchdog. SetUp requires a private X display, sets a 60 s
 * deadline and starts a thread that waits for TearDown's signal. If the deadline passes first, the
 * thread kills the launched program, and if the test still has not finished after a further 20 s,
 * it ends the whole process. prepare must come before start, launch or exitStatus, which all use
 * job; launch hands the pid to the watchdog under the mutex.
 */
#include "tests/e2e/e2e_fixture.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/e2e/event_catalogue.h"
#include "tests/kit/private_display.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;

// Every run here takes seconds; this bounds one test whatever hangs.
constexpr std::chrono::seconds kDeadline{60};
// After the deadline the test has this long to fail on its own before the process ends.
constexpr std::chrono::seconds kGrace{20};

}  // namespace

void EndToEndTest::SetUp() {
    // A display of this test alone: the clicks land on the program's windows and nobody else's.
    ASSERT_FALSE(kit_test::privateDisplay().empty()) << "no private X server";
    // Set before the thread starts, so watch() reads a fixed value.
    deadline_ = std::chrono::steady_clock::now() + kDeadline;
    folder = std::make_unique<standin::TempFolder>();
    watchdog_ = std::thread([this] { watch(); });
}

void EndToEndTest::TearDown() {
    // Events are checked whether or not the test failed.
    if (job)
        expectEveryEventInCatalogue(job->events());
    if (job && HasFailure()) {
        std::fprintf(stderr, "--- program log ---\n%s\n--- %s--- windows shown:\n", job->programLog().c_str(),
                     standin::describeRun(*job).c_str());
        for (const standin::ScreenWindow& window : standin::windowsOf(program_))
            std::fprintf(stderr, "  %lx %dx%d at %d,%d \"%s\"\n", window.id, window.width, window.height,
                         window.x, window.y, window.title.c_str());
    }
    job.reset();
    {
        // finished_ is set under the mutex so the watchdog's predicate cannot miss it between
        // check and wait.
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    // TearDown returns only once the watchdog has stopped, so it never outlives the fixture whose
    // members it reads.
    if (watchdog_.joinable())
        watchdog_.join();
}

void EndToEndTest::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate form returns true when finished_ is set before the deadline and ignores
    // spurious wake-ups.
    if (done_.wait_until(lock, deadline_, [this] { return finished_; }))
        return;
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::fprintf(stderr, "%s: the run passed its hard deadline of %lld s; ending the program\n", name,
                 static_cast<long long>(kDeadline.count()));
    // program_ stays 0 until launch, so a test that never launched kills nothing.
    if (program_ > 0)
        ::kill(program_, SIGKILL);
    if (!done_.wait_for(lock, kGrace, [this] { return finished_; })) {
        std::fprintf(stderr, "%s: still hung %lld s after its deadline; giving up\n", name,
                     static_cast<long long>(kGrace.count()));
        // _Exit skips destructors and exit handlers, which a hung test thread could block.
        std::_Exit(1);
    }
}

standin::MainJob& EndToEndTest::prepare(standin::JobSetup setup) {
    job = std::make_unique<standin::MainJob>(folder->path() / "run", std::move(setup));
    EXPECT_TRUE(job->ready()) << job->error();
    return *job;
}

standin::WindowDriver EndToEndTest::start() {
    return standin::WindowDriver(launch());
}

pid_t EndToEndTest::launch() {
    const pid_t pid = job->start();
    EXPECT_GT(pid, 0) << "the program did not start";
    std::lock_guard<std::mutex> lock(mutex_);
    // Under the mutex because the watchdog thread reads program_.
    program_ = pid;
    return pid;
}

std::chrono::milliseconds EndToEndTest::left() const {
    const auto rest =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    // Clamped so that after the deadline waitForExit gets zero rather than a negative wait.
    return std::max(rest, std::chrono::milliseconds(0));
}

std::optional<int> EndToEndTest::exitStatus() {
    return job->waitForExit(left());
}

// The error_code overloads make a missing or unreadable folder end the walk with false instead of
// throwing.
bool holdsFileOfSize(const std::string& folder, std::uintmax_t size) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && it->file_size(error) == size)
            return true;
    }
    return false;
}

}  // namespace e2e_test
