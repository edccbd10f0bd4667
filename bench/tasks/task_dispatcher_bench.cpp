// The time from posting a task on a worker to its run on the window thread.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/tasks/task_dispatcher.h"

namespace {

// A window thread: a GMainLoop on its own context with the dispatcher on it.
class WindowThread {
  public:
    // The constructor spins until the thread has made the dispatcher on the new context, so
    // dispatcher() never follows a null pointer once construction ends. The lambda stops touching
    // the local ready before the constructor returns.
    WindowThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        std::atomic<bool> ready{false};
        thread_ = std::thread([this, &ready] {
            g_main_context_push_thread_default(context_);
            dispatcher_ = new TaskDispatcher(context_);
            ready = true;
            g_main_loop_run(loop_);
            // After the loop quits, the dispatcher is deleted on the window thread, the thread
            // that made it.
            delete dispatcher_;
            g_main_context_pop_thread_default(context_);
        });
        while (!ready)
            std::this_thread::yield();
    }
    ~WindowThread() {
        // Quitting is itself posted as a task so that it runs on the window thread; join then
        // waits for that thread to delete the dispatcher.
        dispatcher_->post(nullptr, makeRunable([this] { g_main_loop_quit(loop_); }));
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    TaskDispatcher& dispatcher() { return *dispatcher_; }

  private:
    GMainContext* context_;
    GMainLoop* loop_;
    TaskDispatcher* dispatcher_ = nullptr;
    std::thread thread_;
};

void BM_PostAndRun(benchmark::State& state) {
    WindowThread window;
    std::atomic<int> ran{0};
    std::vector<double> samples;
    samples.reserve(1 << 20);
    int posted = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Timing runs from the post until the benchmark thread sees the counter rise. The task
        // increments ran on the window thread and wakes the waiter.
        window.dispatcher().post(&ran, makeRunable([&ran] {
            ran.fetch_add(1, std::memory_order_release);
            ran.notify_one();
        }));
        ++posted;
        // atomic wait returns once the value differs from seen. The loop re-reads and checks
        // again, because it must keep waiting until ran equals posted.
        for (int seen = ran.load(std::memory_order_acquire); seen != posted; seen = ran.load())
            ran.wait(seen);
        auto end = std::chrono::steady_clock::now();
        if (samples.size() < samples.capacity())
            samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    // Median by partial sort; the upper middle value is taken when the count is even.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
}
BENCHMARK(BM_PostAndRun)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
