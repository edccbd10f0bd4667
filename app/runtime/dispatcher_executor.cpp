/*
 * Adapts the kit's executor interface to the window thread's task dispatcher. Each call wraps its
 * std::function as a runnable and forwards it, so the kit does not depend on the dispatcher
 * directly.
 */
#include "app/runtime/dispatcher_executor.h"

#include "base/log/log.h"

void DispatcherExecutor::post(OwnerKey owner, std::function<void()> task) {
    dispatcher_.post(owner, makeRunable(std::move(task)));
}

void DispatcherExecutor::cancel(OwnerKey owner) {
    dispatcher_.cancel(owner);
}

int DispatcherExecutor::setTimer(unsigned elapseMs, std::function<void()> task) {
    return dispatcher_.setTimer(elapseMs, makeRunable(std::move(task)));
}

void DispatcherExecutor::killTimer(int id) {
    dispatcher_.killTimer(id);
}

TaskDispatcher* startWindowThreadServices() {
    common::installLogFormatter();
    TaskDispatcher* dispatcher = TaskDispatcher::create();
    // Lives with the dispatcher, for the whole process.
    static DispatcherExecutor executor(*dispatcher);
    ui::kit::setExecutor(&executor);
    return dispatcher;
}
