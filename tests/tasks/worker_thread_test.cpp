/*
 * Tests WorkerThread, which runs one task on a thread of its own and keeps a stop flag:
 * requestStop sets it, waitForStop and isStopRequested observe it, and stop clears it after
 * waiting up to a timeout for the task and releasing it. The flag also works with no thread
 * started, as a cancel switch. A stop that gives up leaves the task to its own thread, which
 * releases it later, and only the owning thread may call stop.
 */
#include "base/tasks/worker_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/tasks/task_probe.h"

namespace {

TEST(WorkerThread, RunsTheTaskOnItsOwnThreadAndReleasesItAtStop) {
    WorkerThread worker;
    TaskCounts counts;
    ASSERT_TRUE(worker.start(new ProbeTask(counts)));
    worker.stop(WorkerThread::kInfinite);
    EXPECT_EQ(counts.runs, 1);
    EXPECT_EQ(counts.releases, 1);
    EXPECT_NE(counts.runThread.load(), std::this_thread::get_id());
    EXPECT_FALSE(worker.isStarted());
}

// A stop from a thread other than the owner's ends the process, in every build.
TEST(WorkerThreadDeathTest, StopBelongsToTheOwningThread) {
    // The threadsafe style re-runs the test binary for the death test, so the threads the death
    // statement starts do not disturb the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto fromAnotherThread = [] {
        WorkerThread worker;
        TaskCounts counts;
        worker.start(new ProbeTask(counts));
        std::thread([&] { worker.stop(WorkerThread::kInfinite); }).join();
    };
    EXPECT_DEATH(fromAnotherThread(), "owns the worker");
}

TEST(WorkerThread, SecondStartIsRefusedAndLeavesTheTaskToTheCaller) {
    WorkerThread worker;
    TaskCounts first, second;
    // The first task blocks until a stop is requested, keeping the worker busy when the second
    // start comes.
    ASSERT_TRUE(worker.start(new ProbeTask(first, [&] { worker.waitForStop(-1); })));
    Runable* refused = new ProbeTask(second);
    EXPECT_FALSE(worker.start(refused));
    EXPECT_EQ(second.releases, 0);
    // A refused task stays with the caller, who must release it.
    refused->release();
    worker.requestStop();
    worker.stop(-1);
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(second.runs, 0);
}

TEST(WorkerThread, TaskSeesTheStopRequestAndStopClearsIt) {
    WorkerThread worker;
    TaskCounts counts;
    std::atomic<bool> sawStop{false};
    ASSERT_TRUE(worker.start(new ProbeTask(counts, [&] {
        // Waits in 10 ms slices until the stop request arrives.
        while (!worker.waitForStop(10)) {
        }
        sawStop = worker.isStopRequested();
    })));
    worker.requestStop();
    worker.stop(WorkerThread::kInfinite);
    EXPECT_TRUE(sawStop);
    // stop clears the request, so the restart below begins without a pending stop.
    EXPECT_FALSE(worker.isStopRequested());

    TaskCounts again;
    ASSERT_TRUE(worker.start(new ProbeTask(again)));
    worker.stop(-1);
    EXPECT_EQ(again.runs, 1);
}

TEST(WorkerThread, ServesAsACancelSwitchWithoutAThread) {
    WorkerThread cancelSwitch;
    // No task is started; waitForStop on another thread returns true once requestStop is called.
    std::thread transfer([&] { EXPECT_TRUE(cancelSwitch.waitForStop(WorkerThread::kInfinite)); });
    cancelSwitch.requestStop();
    transfer.join();
    EXPECT_TRUE(cancelSwitch.isStopRequested());
    // stop with no thread still clears the flag, after which a zero-timeout wait returns false at
    // once.
    cancelSwitch.stop(1000);
    EXPECT_FALSE(cancelSwitch.isStopRequested());
    EXPECT_FALSE(cancelSwitch.waitForStop(0));
}

// A task that does not end when asked: stop gives up, the thread keeps its task and releases it itself.
TEST(WorkerThread, StopThatGivesUpLeavesTheTaskToItsThread) {
    WorkerThread worker;
    TaskCounts stuck;
    std::promise<void> letGo;
    std::shared_future<void> letGoSignal = letGo.get_future().share();
    std::atomic<bool> ownStopSeen{false};
    ASSERT_TRUE(worker.start(new ProbeTask(stuck, [&] {
        letGoSignal.wait();
        ownStopSeen = worker.isStopRequested();
    })));
    worker.requestStop();
    // The task waits on letGo rather than the stop request, so stop gives up after 50 ms without
    // releasing it, yet reports the worker as not started.
    worker.stop(50);
    EXPECT_EQ(stuck.releases, 0);
    EXPECT_FALSE(worker.isStarted());

    TaskCounts next;
    ASSERT_TRUE(worker.start(new ProbeTask(next, [&] { worker.waitForStop(-1); })));
    // The abandoned task later still sees its own stop request, while the restarted worker's flag
    // reads false.
    EXPECT_FALSE(worker.isStopRequested());
    letGo.set_value();
    while (stuck.releases == 0)
        std::this_thread::yield();
    EXPECT_EQ(stuck.runs, 1);
    EXPECT_TRUE(ownStopSeen);
    // The abandoned task is released by its own thread, not by the caller of stop.
    EXPECT_NE(stuck.releaseThread.load(), std::this_thread::get_id());

    worker.requestStop();
    worker.stop(-1);
    EXPECT_EQ(next.releases, 1);
}

// Leaving the scope asks the task to stop without waiting, so the test polls for the release
// afterwards.
TEST(WorkerThread, DestroyingAsksTheTaskToStopWithoutWaiting) {
    TaskCounts counts;
    std::promise<void> started;
    {
        WorkerThread worker;
        ASSERT_TRUE(worker.start(new ProbeTask(counts, [&] {
            started.set_value();
            worker.waitForStop(-1);
        })));
        started.get_future().wait();
    }
    while (counts.releases == 0)
        std::this_thread::yield();
    EXPECT_EQ(counts.runs, 1);
}

}  // namespace
