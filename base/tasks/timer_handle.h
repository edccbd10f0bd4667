#pragma once
// A repeating timer of the process-wide dispatcher, held by the object whose task it runs.

#include "base/tasks/runable.h"

class TimerHandle {
  public:
    TimerHandle() = default;
    ~TimerHandle() { stop(); }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    // Starts a timer running `task` on the window thread every `elapseMs`. Refuses (false) an interval
    // of 0, a null task or a missing dispatcher. The handle takes the task in every case (a refused one
    // is released). A timer the handle already holds keeps running; stop() it first.
    bool start(unsigned elapseMs, Runable* task);
    // Kills the held timer, if any. Any thread.
    void stop();

    bool isActive() const { return id_ != 0; }
    int id() const { return id_; }

  private:
    int id_ = 0;
};
