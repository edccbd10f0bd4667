#pragma once
// The kit's executor over the window thread's task dispatcher.

#include "base/tasks/task_dispatcher.h"
#include "ui/kit/executor.h"

class DispatcherExecutor : public ui::kit::Executor {
  public:
    explicit DispatcherExecutor(TaskDispatcher& dispatcher) : dispatcher_(dispatcher) {}

    void post(OwnerKey owner, std::function<void()> task) override;
    void cancel(OwnerKey owner) override;
    int setTimer(unsigned elapseMs, std::function<void()> task) override;
    void killTimer(int id) override;

  private:
    TaskDispatcher& dispatcher_;
};

// Start-up on the window thread: installs the log formatter, creates the process-wide dispatcher and
// hands the kit its executor over it. Returns the dispatcher.
TaskDispatcher* startWindowThreadServices();
