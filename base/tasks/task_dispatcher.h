#pragma once
// Runs tasks posted from any thread on the window thread (the thread whose GMainContext the dispatcher
// was created on) and drives repeating timers there. Posts are grouped by an owner key so that an owner
// that goes away can drop the tasks it has not received yet.

#include <functional>
#include <memory>

#include "base/tasks/runable.h"

typedef struct _GMainContext GMainContext;
struct TaskDispatcherState;

class TaskDispatcher {
  public:
    // Any pointer-sized value naming the object on whose behalf tasks are posted.
    using OwnerKey = const void*;

    // A dispatcher on `context` (null: the calling thread's thread-default context). The process-wide
    // one comes from create(); tests may build their own.
    explicit TaskDispatcher(GMainContext* context = nullptr);
    // Drops what is still queued and every timer, releasing their tasks.
    ~TaskDispatcher();
    TaskDispatcher(const TaskDispatcher&) = delete;
    TaskDispatcher& operator=(const TaskDispatcher&) = delete;

    // Creates the process-wide dispatcher on the calling thread's thread-default context, once; later
    // calls return the existing one.
    static TaskDispatcher* create();
    // The process-wide dispatcher, null before create().
    static TaskDispatcher* instance();

    // Any thread. The dispatcher owns the task from here on: it runs it on the window thread unless the
    // owner is cancelled first, and releases it in every case.
    void post(OwnerKey owner, Runable* task);
    // Any thread. Tasks of the owner not yet delivered are dropped; a later post runs again.
    void cancel(OwnerKey owner);

    // Intervals below this run at this.
    static constexpr unsigned kMinTimerMs = 10;

    // Any thread. Runs the task on the window thread every `elapseMs` (at least kMinTimerMs) until
    // killTimer. Returns the timer id (from 1, only growing), or 0 when no timer could be started; the
    // task is owned (and on failure released) by the dispatcher.
    int setTimer(unsigned elapseMs, Runable* task);
    // Any thread. Stops the timer and releases its task; a task that is running right now is released on
    // the window thread when its run ends. Unknown ids do nothing.
    void killTimer(int id);

    // True on the thread that runs the dispatcher's context right now.
    bool isWindowThread() const;

    // The owner key of postToUi.
    static OwnerKey defaultOwner();

  private:
    std::unique_ptr<TaskDispatcherState> state_;
};

// Posts with the default owner to the process-wide dispatcher; without one the task is released unrun.
void postToUi(Runable* task);
void postToUi(std::function<void()> function);
