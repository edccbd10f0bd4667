/*
 * Tests TimerHandle on the process-wide dispatcher, dispatching the default main context: start
 * refuses a zero interval or a null task, a started timer runs until stop or destruction, and its
 * task is released once.
 */
#include "base/tasks/timer_handle.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "base/tasks/task_dispatcher.h"
#include "tests/tasks/task_probe.h"

namespace {

// The handle works on the process-wide dispatcher, which lives on the default context here.
class TimerHandleTest : public ::testing::Test {
  protected:
    // create is called in every test; it returns the existing instance after the first call.
    void SetUp() override { TaskDispatcher::create(); }
    void runUntil(const std::function<bool()>& done) {
        while (!done())
            g_main_context_iteration(nullptr, TRUE);
    }
};

TEST_F(TimerHandleTest, RefusesZeroIntervalAndMissingTask) {
    TimerHandle handle;
    TaskCounts counts;
    EXPECT_FALSE(handle.start(0, new ProbeTask(counts)));
    // A refused start still takes the task it was given and releases it.
    EXPECT_EQ(counts.releases, 1);
    EXPECT_FALSE(handle.start(1000, nullptr));
    EXPECT_FALSE(handle.isActive());
}

TEST_F(TimerHandleTest, RunsUntilStoppedAndReleasesOnce) {
    TimerHandle handle;
    TaskCounts counts;
    ASSERT_TRUE(handle.start(1, new ProbeTask(counts)));
    EXPECT_TRUE(handle.isActive());
    runUntil([&] { return counts.runs >= 2; });
    handle.stop();
    // A second stop does nothing more: the release count stays 1.
    handle.stop();
    EXPECT_FALSE(handle.isActive());
    EXPECT_EQ(counts.releases, 1);
}

TEST_F(TimerHandleTest, DestroyingTheHandleStopsItsTimer) {
    TaskCounts counts;
    {
        TimerHandle handle;
        ASSERT_TRUE(handle.start(1, new ProbeTask(counts)));
    }
    EXPECT_EQ(counts.releases, 1);
}

}  // namespace
