#pragma once
// A thread that runs one task, with a stop request the task polls or waits on, and a bounded join.

#include <climits>
#include <memory>
#include <mutex>
#include <thread>

#include "base/tasks/runable.h"

class WorkerThread {
  public:
    // stop() and waitForStop() wait without limit for a negative time-out or this value.
    static constexpr int kInfinite = INT_MAX;

    WorkerThread();
    // Requests the stop and waits for nothing: a thread still running is left to end by itself.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // start() and stop() belong to the thread that owns the object (the one that first started it), never
    // to the task it runs; every build checks it.

    // Refuses (false, the caller keeps the task) between a start and the next stop. Otherwise takes the task
    // and runs it on a new thread; also true when no thread could be made (stop() then only releases it).
    bool start(Runable* task);
    // Waits up to `timeoutMs` for the thread, then returns the object to idle with the stop request
    // cleared. A thread that has not ended is detached (never killed: it may hold locks) and releases
    // its task itself when run() returns; otherwise the task is released here.
    void stop(int timeoutMs);

    // Any thread; does not wait.
    void requestStop();
    // For the task: true once the stop of its own run was requested.
    bool isStopRequested() const;
    // For the task: waits up to `timeoutMs` for the stop request; true when it came.
    bool waitForStop(int timeoutMs) const;
    // True from a successful start to the next stop.
    bool isStarted() const { return started_; }

  private:
    struct Run;
    std::shared_ptr<Run> currentRun() const;
    void assertOwnerThread();
    void stopRun(int timeoutMs);

    // The run whose task this thread executes, so that a task left running by stop() still sees its
    // own stop request after the object moved on.
    static thread_local Run* threadRun_;

    // Owner thread only.
    std::thread::id owner_;
    std::thread thread_;
    bool started_ = false;
    // The stop request of the current run; replaced by stop(), read from other threads.
    mutable std::mutex mutex_;
    std::shared_ptr<Run> run_;
};
