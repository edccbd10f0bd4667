/*
 * Counts a Runable's runs and releases in a TaskCounts owned by the test and records the thread of
 * the latest of each, so tests can check where and how often tasks are run and freed.
 */
#pragma once
// A task that counts its runs and releases, and remembers the threads they happened on.

#include <atomic>
#include <functional>
#include <thread>

#include "base/tasks/runable.h"

struct TaskCounts {
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    std::atomic<std::thread::id> runThread{};
    std::atomic<std::thread::id> releaseThread{};
};

class ProbeTask final : public Runable {
  public:
    explicit ProbeTask(TaskCounts& counts, std::function<void()> body = {})
        : counts_(counts), body_(std::move(body)) {}
    void run() override {
        counts_.runThread = std::this_thread::get_id();
        if (body_)
            body_();
        // Counted after the body, so a body reading runs sees only earlier runs.
        ++counts_.runs;
    }
    void release() override {
        counts_.releaseThread = std::this_thread::get_id();
        ++counts_.releases;
        // Self-deletion requires each probe to be heap-allocated; its TaskCounts outlives it.
        delete this;
    }

  private:
    TaskCounts& counts_;
    std::function<void()> body_;
};
