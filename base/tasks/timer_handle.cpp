/*
 * Starts and stops one repeating timer through the process-wide dispatcher, keeping its id, which
 * is 0 while none is held.
 */
#include "base/tasks/timer_handle.h"

#include "base/tasks/task_dispatcher.h"

bool TimerHandle::start(unsigned elapseMs, Runable* task) {
    TaskDispatcher* dispatcher = TaskDispatcher::instance();
    if (elapseMs == 0 || !task || !dispatcher) {
        if (task)
            task->release();
        return false;
    }
    id_ = dispatcher->setTimer(elapseMs, task);
    return id_ != 0;
}

void TimerHandle::stop() {
    if (id_ == 0)
        return;
    // Without a dispatcher the id is still cleared, so the handle reads as inactive.
    if (TaskDispatcher* dispatcher = TaskDispatcher::instance())
        dispatcher->killTimer(id_);
    id_ = 0;
}
