/*
 * Tests TaskDispatcher on a private thread-default GMainContext: posts made from any thread run on
 * the loop's thread in post order, cancel drops an owner's pending posts, timers repeat until
 * killed, and each task handed over is released exactly once, whether it ran, was cancelled, was
 * killed or was still queued when the dispatcher went away. The tests queue work first and then
 * drain the loop or run it until a condition holds, so they expect nothing to run until the loop
 * is dispatched. ProbeTask counters carry the evidence: runs and releases per task, and the thread
 * of the latest run and release.
 */
#include "base/tasks/task_dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/tasks/main_context.h"
#include "tests/tasks/task_probe.h"

namespace {

// loop_ is declared before dispatcher_, so the context exists when the dispatcher is built from it
// and is destroyed after the dispatcher, because members are destroyed in reverse order.
class TaskDispatcherTest : public ::testing::Test {
  protected:
    TestMainContext loop_;
    TaskDispatcher dispatcher_{loop_.get()};
    // The owners are used only for their addresses; both hold 0 but are distinct objects, so they
    // are distinct owner keys.
    const int ownerA_ = 0;
    const int ownerB_ = 0;
};

TEST_F(TaskDispatcherTest, RunsPostsOnTheWindowThreadInOrderAndReleasesEachOnce) {
    std::vector<int> order;
    std::vector<TaskCounts> counts(3);
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            dispatcher_.post(&ownerA_, new ProbeTask(counts[i], [&order, i] { order.push_back(i); }));
        }
    });
    // Joining before draining queues all three posts before any runs, so the order check sees
    // queue order rather than a race between the worker and the loop.
    worker.join();
    loop_.drain();

    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (TaskCounts& task : counts) {
        EXPECT_EQ(task.runs, 1);
        EXPECT_EQ(task.releases, 1);
        // The loop was drained on the test thread, so that is where every run must have happened.
        EXPECT_EQ(task.runThread.load(), std::this_thread::get_id());
    }
}

TEST_F(TaskDispatcherTest, WakesALoopThatSleeps) {
    TaskCounts counts;
    std::thread worker([&] {
        // The delay lets the loop block in a sleeping iteration first; the post must wake it, or
        // runUntil never returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        dispatcher_.post(&ownerA_, new ProbeTask(counts));
    });
    // Waiting on the release rather than the run covers both, since ProbeTask is released after it
    // runs.
    loop_.runUntil([&] { return counts.releases == 1; });
    worker.join();
    EXPECT_EQ(counts.runs, 1);
}

// Each step posts for or cancels an owner; the loop runs once at the end.
struct CancelCase {
    std::string name;
    std::string steps;  // 'a'/'b' post for A/B, 'A'/'B' cancel A/B
    // Example "abAb": step 0 posts for A, step 1 for B, step 2 cancels A and drops step 0, step 3
    // posts for B; steps 1 and 3 run, so ran is "13".
    std::string ran;    // the posts that ran, by their step index
};

// GoogleTest prints the parameter this way in failure messages, showing only the case name.
void PrintTo(const CancelCase& c, std::ostream* out) {
    *out << c.name;
}

class CancelRuleTest : public TaskDispatcherTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelRuleTest, RunsOnlyThePostsNoCancelFollowed) {
    const CancelCase& c = GetParam();
    std::vector<TaskCounts> counts(c.steps.size());
    std::string ran;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        char step = c.steps[i];
        // Lower and upper case of the same letter pick the same owner.
        const void* owner = (step == 'a' || step == 'A') ? &ownerA_ : &ownerB_;
        if (step == 'A' || step == 'B') {
            dispatcher_.cancel(owner);
        } else {
            // Each post appends its step index, so ran spells the surviving posts in the order
            // they ran.
            dispatcher_.post(owner, new ProbeTask(counts[i], [&ran, i] { ran += std::to_string(i); }));
        }
    }
    loop_.drain();

    EXPECT_EQ(ran, c.ran);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        bool posted = c.steps[i] == 'a' || c.steps[i] == 'b';
        // Every post is released once whether it ran or was cancelled; cancel steps hand over no
        // task, so their counts stay 0.
        EXPECT_EQ(counts[i].releases, posted ? 1 : 0) << "step " << i;
    }
}

// The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(Owners, CancelRuleTest,
                         ::testing::Values(CancelCase{"CancelDropsAllPending", "aaaA", ""},
                                           CancelCase{"CancelOfUnknownOwnerDoesNothing", "Bb", "1"},
                                           CancelCase{"PostAfterCancelRuns", "aAa", "2"},
                                           CancelCase{"EveryPostAfterCancelRuns", "aAaa", "23"},
                                           CancelCase{"CancelTouchesOnlyItsOwner", "abAb", "13"},
                                           CancelCase{"SecondCancelDropsAgain", "aAaAa", "4"}),
                         [](const auto& info) { return info.param.name; });

// Trace: the first cancel has nothing to drop; the first post is dropped by the second cancel
// (release 1, no run); the repost runs on the drain (run 1, release 2); a later post after that
// delivery runs normally.
TEST_F(TaskDispatcherTest, PostAfterADeliveredPostAfterCancelStillRuns) {
    TaskCounts first, second;
    dispatcher_.cancel(&ownerA_);
    dispatcher_.post(&ownerA_, new ProbeTask(first));
    dispatcher_.cancel(&ownerA_);
    dispatcher_.post(&ownerA_, new ProbeTask(first));
    loop_.drain();
    dispatcher_.post(&ownerA_, new ProbeTask(second));
    loop_.drain();
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(first.releases, 2);
    EXPECT_EQ(second.runs, 1);
}

// A running task posts and cancels re-entrantly: the B post is dropped by the cancel before it
// runs, and the inner A post is picked up by the same drain.
TEST_F(TaskDispatcherTest, ARunningTaskMayPostAndCancel) {
    TaskCounts outer, inner, cancelled;
    dispatcher_.post(&ownerA_, new ProbeTask(outer, [&] {
        dispatcher_.post(&ownerB_, new ProbeTask(cancelled));
        dispatcher_.cancel(&ownerB_);
        dispatcher_.post(&ownerA_, new ProbeTask(inner));
    }));
    loop_.drain();
    EXPECT_EQ(outer.runs, 1);
    EXPECT_EQ(inner.runs, 1);
    EXPECT_EQ(cancelled.runs, 0);
    EXPECT_EQ(cancelled.releases, 1);
}

// In this fresh dispatcher ids count from 1, so the second timer gets 2; a second kill of the same
// id releases nothing more.
TEST_F(TaskDispatcherTest, TimerRunsUntilKilledAndIsReleasedOnce) {
    TaskCounts counts;
    int id = dispatcher_.setTimer(1, new ProbeTask(counts));
    EXPECT_EQ(id, 1);
    loop_.runUntil([&] { return counts.runs >= 3; });
    dispatcher_.killTimer(id);
    EXPECT_EQ(counts.releases, 1);
    dispatcher_.killTimer(id);
    EXPECT_EQ(counts.releases, 1);

    int runs = counts.runs;
    TaskCounts next;
    int nextId = dispatcher_.setTimer(1, new ProbeTask(next));
    EXPECT_EQ(nextId, 2);
    loop_.runUntil([&] { return next.runs >= 1; });
    dispatcher_.killTimer(nextId);
    // After the kill the first task's run count stays fixed while the next timer goes on running.
    EXPECT_EQ(counts.runs, runs);
}

// Intervals of 0 and 1 ms are raised to kMinTimerMs, so 100 ms allows at most 100 / kMinTimerMs +
// 1 runs, 11 for a 10 ms floor.
TEST_F(TaskDispatcherTest, ShortIntervalsRunAtTheFloorInsteadOfSpinning) {
    for (unsigned interval : {0u, 1u}) {
        TaskCounts counts;
        const int id = dispatcher_.setTimer(interval, new ProbeTask(counts));
        const gint64 end = g_get_monotonic_time() + 100 * 1000;
        loop_.runUntil([&] { return g_get_monotonic_time() >= end; });
        dispatcher_.killTimer(id);
        // 100 ms at one run per 10 ms at most; a spinning timer runs thousands of times.
        EXPECT_LE(counts.runs, 100 / static_cast<int>(TaskDispatcher::kMinTimerMs) + 1) << interval;
    }
}

TEST_F(TaskDispatcherTest, TimerWithoutTaskIsRefused) {
    // 0 is the refusal value, distinct from the ids counted from 1.
    EXPECT_EQ(dispatcher_.setTimer(10, nullptr), 0);
}

// The body reads id by reference at run time, which comes after setTimer has returned and assigned
// it; killing from inside the run must defer the release until the run returns, so the count seen
// inside is 0.
TEST_F(TaskDispatcherTest, TimerKilledFromItsOwnRunIsReleasedAfterTheRun) {
    TaskCounts counts;
    int id = 0;
    int releasesDuringRun = -1;
    id = dispatcher_.setTimer(1, new ProbeTask(counts, [&] {
                                  dispatcher_.killTimer(id);
                                  releasesDuringRun = counts.releases;
                              }));
    loop_.runUntil([&] { return counts.releases == 1; });
    EXPECT_EQ(releasesDuringRun, 0);
    EXPECT_EQ(counts.runs, 1);
}

// The first run blocks the loop thread until a worker kills the timer; the release must wait for
// that run to end and then happen on the loop thread, here the test thread.
TEST_F(TaskDispatcherTest, TimerKilledFromAWorkerWhileRunningStaysValidUntilTheRunEnds) {
    TaskCounts counts;
    std::promise<void> running, killed;
    std::shared_future<void> killedSignal = killed.get_future().share();
    int releasesAfterKill = -1;
    int id = dispatcher_.setTimer(1, new ProbeTask(counts, [&] {
                                      // Later runs return at once, so only the first run waits on
                                      // the worker.
                                      if (counts.runs > 0)
                                          return;
                                      running.set_value();
                                      killedSignal.wait();
                                      releasesAfterKill = counts.releases;
                                  }));
    std::thread worker([&] {
        running.get_future().wait();
        dispatcher_.killTimer(id);
        killed.set_value();
    });
    loop_.runUntil([&] { return counts.releases == 1; });
    worker.join();

    EXPECT_EQ(releasesAfterKill, 0);
    EXPECT_EQ(counts.runs, 1);
    EXPECT_EQ(counts.releaseThread.load(), std::this_thread::get_id());
}

// setTimer and killTimer are both called from worker threads, while the runs happen on the thread
// that dispatches the loop.
TEST_F(TaskDispatcherTest, TimersStartAndStopFromWorkers) {
    TaskCounts counts;
    std::promise<int> started;
    std::thread starter([&] { started.set_value(dispatcher_.setTimer(1, new ProbeTask(counts))); });
    int id = started.get_future().get();
    starter.join();
    loop_.runUntil([&] { return counts.runs >= 2; });
    EXPECT_EQ(counts.runThread.load(), std::this_thread::get_id());
    std::thread killer([&] { dispatcher_.killTimer(id); });
    killer.join();
    // Checked right after the join without dispatching the loop, so a kill from a worker while the
    // task is idle releases it within the call.
    EXPECT_EQ(counts.releases, 1);
}

// Destroying the dispatcher releases the queued post without running it and releases the pending
// timer's task; the drain afterwards shows nothing runs later.
TEST(TaskDispatcherLifetime, DestroyingReleasesQueuedPostsAndTimers) {
    TestMainContext loop;
    TaskCounts posted, timer;
    {
        TaskDispatcher dispatcher(loop.get());
        dispatcher.post(nullptr, new ProbeTask(posted));
        dispatcher.setTimer(1000, new ProbeTask(timer));
    }
    loop.drain();
    EXPECT_EQ(posted.runs, 0);
    EXPECT_EQ(posted.releases, 1);
    EXPECT_EQ(timer.releases, 1);
}

// The process-wide dispatcher lives on the default context, which the test thread runs here.
TEST(PostToUi, RunsOnTheThreadThatCreatedTheDispatcher) {
    // create returns the single process-wide instance, the same one on a second call, bound to the
    // default context dispatched below through nullptr.
    TaskDispatcher* created = TaskDispatcher::create();
    ASSERT_EQ(created, TaskDispatcher::instance());
    EXPECT_EQ(TaskDispatcher::create(), created);
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        postToUi([&] {
            ranOn = std::this_thread::get_id();
            ++ran;
        });
        // postToUi takes both a plain callable and a Runable made by makeRunable.
        postToUi(makeRunable([&] { ++ran; }));
    });
    worker.join();
    while (ran < 2)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

struct Counter {
    int total = 0;
    void bump() { ++total; }
    void add(int amount) { total += amount; }
};

// bump adds 1 and add is called with the stored 41, giving 42; the test owns both tasks and
// releases them itself.
TEST(Runables, MemberFormsCallTheirMember) {
    Counter counter;
    Runable* plain = new MemberFuncRunable<Counter>(&counter, &Counter::bump);
    Runable* withArgument = new MemberFuncRunable1<Counter, int>(&counter, &Counter::add, 41);
    plain->run();
    withArgument->run();
    plain->release();
    withArgument->release();
    EXPECT_EQ(counter.total, 42);
}

}  // namespace
