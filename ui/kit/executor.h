#pragma once
// Where windows run posted work and timers. The program hands the kit one executor at start (its window
// thread's dispatcher); without one, posts and timers are refused and a close happens at once.

#include <functional>

namespace ui::kit {

class Executor {
  public:
    // Any pointer-sized value naming the object on whose behalf work is posted.
    using OwnerKey = const void*;

    virtual ~Executor() = default;
    // Runs `task` later on the window thread unless `owner` is cancelled first.
    virtual void post(OwnerKey owner, std::function<void()> task) = 0;
    // Drops the owner's tasks that have not run yet.
    virtual void cancel(OwnerKey owner) = 0;
    // Runs `task` on the window thread every `elapseMs`; the id (non-zero) or 0 when refused.
    virtual int setTimer(unsigned elapseMs, std::function<void()> task) = 0;
    virtual void killTimer(int id) = 0;
};

// Set once at start, before any window exists; the executor outlives every window.
void setExecutor(Executor* executor);
Executor* executor();

}  // namespace ui::kit
