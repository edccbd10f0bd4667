#include "base/tasks/worker_thread.h"

#include <chrono>
#include <condition_variable>
#include <system_error>

#include "base/tasks/thread_check.h"

struct WorkerThread::Run {
    explicit Run(const WorkerThread* owner) : owner(owner) {}

    const WorkerThread* const owner;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopRequested = false;
    bool finished = false;
    // Set when stop() gave up waiting: the thread then releases the task itself.
    bool abandoned = false;
    Runable* task = nullptr;
};

thread_local WorkerThread::Run* WorkerThread::threadRun_ = nullptr;

namespace {

bool isInfinite(int timeoutMs) {
    return timeoutMs < 0 || timeoutMs == WorkerThread::kInfinite;
}

// Waits on the condition until `done` or the time-out; returns `done()`.
template <typename Lock, typename Done>
bool waitFor(std::condition_variable& changed, Lock& lock, int timeoutMs, Done done) {
    if (isInfinite(timeoutMs)) {
        changed.wait(lock, done);
        return true;
    }
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

}  // namespace

WorkerThread::WorkerThread() : run_(std::make_shared<Run>(this)) {}

WorkerThread::~WorkerThread() {
    requestStop();
    stopRun(0);
}

void WorkerThread::assertOwnerThread() {
    // The first start() makes its thread the owner; the task's own thread never is.
    const std::thread::id self = std::this_thread::get_id();
    if (owner_ == std::thread::id())
        owner_ = self;
    MR_CHECK_THREAD(owner_ == self && !(threadRun_ && threadRun_->owner == this),
                    "WorkerThread::start and stop run on the thread that owns the worker");
}

std::shared_ptr<WorkerThread::Run> WorkerThread::currentRun() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return run_;
}

bool WorkerThread::start(Runable* task) {
    assertOwnerThread();
    if (started_ || !task)
        return false;
    std::shared_ptr<Run> run = std::make_shared<Run>(this);
    run->task = task;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        run_ = run;
    }
    started_ = true;
    try {
        thread_ = std::thread([run] {
            threadRun_ = run.get();
            run->task->run();
            bool abandoned = false;
            {
                std::lock_guard<std::mutex> guard(run->mutex);
                run->finished = true;
                abandoned = run->abandoned;
            }
            run->changed.notify_all();
            if (abandoned)
                run->task->release();
        });
    } catch (const std::system_error&) {
        // No thread: stop() releases the task.
    }
    return true;
}

void WorkerThread::stop(int timeoutMs) {
    assertOwnerThread();
    stopRun(timeoutMs);
}

void WorkerThread::stopRun(int timeoutMs) {
    std::shared_ptr<Run> run = currentRun();
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(run->mutex);
        if (waitFor(run->changed, lock, timeoutMs, [&] { return run->finished; })) {
            lock.unlock();
            thread_.join();
            run->task->release();
        } else {
            // Never kill it: it may hold the heap, log or dispatcher locks. It ends on its own.
            run->abandoned = true;
            lock.unlock();
            thread_.detach();
        }
    } else if (run->task) {
        run->task->release();
    }
    started_ = false;
    std::lock_guard<std::mutex> guard(mutex_);
    run_ = std::make_shared<Run>(this);
}

void WorkerThread::requestStop() {
    std::shared_ptr<Run> run = currentRun();
    {
        std::lock_guard<std::mutex> guard(run->mutex);
        run->stopRequested = true;
    }
    run->changed.notify_all();
}

bool WorkerThread::isStopRequested() const {
    return waitForStop(0);
}

bool WorkerThread::waitForStop(int timeoutMs) const {
    // The task of a run that stop() gave up on keeps seeing its own request, even after this object
    // was restarted or destroyed.
    std::shared_ptr<Run> current;
    Run* run = threadRun_;
    if (!run || run->owner != this) {
        current = currentRun();
        run = current.get();
    }
    std::unique_lock<std::mutex> lock(run->mutex);
    return waitFor(run->changed, lock, timeoutMs, [&] { return run->stopRequested; });
}
