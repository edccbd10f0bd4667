#include "base/tasks/task_dispatcher.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

struct PostedTask {
    TaskDispatcher::OwnerKey owner;
    Runable* task;
    // The owner's cancel count when posted.
    unsigned cancels;
};

// Per owner: tasks posted and not yet delivered, -1 once cancelled (a later post adds 1 to it); and how
// often it was cancelled, so that a cancel drops the tasks posted before it even when later posts
// raised the count again.
struct OwnerEntry {
    int count = 0;
    unsigned cancels = 0;
};

struct Timer {
    Runable* task;
    GSource* source;
    // Set while the task runs on the window thread; a kill meanwhile leaves the release to that run.
    bool running;
};

std::atomic<TaskDispatcher*> g_instance{nullptr};
std::mutex g_createMutex;
const char g_defaultOwner = 0;

}  // namespace

struct TaskDispatcherState {
    using OwnerKey = TaskDispatcher::OwnerKey;

    GMainContext* context = nullptr;
    GSource* postSource = nullptr;

    // Guards everything below.
    std::mutex lock;
    std::deque<PostedTask> queue;
    std::unordered_map<OwnerKey, OwnerEntry> owners;
    std::map<int, Timer> timers;
    int lastTimerId = 0;

    // Window thread: delivers one posted task.
    void deliverOne();
    // Window thread: one tick of timer `id`; false once the timer is gone.
    bool tick(int id);
};

namespace {

struct PostSource {
    GSource base;
    TaskDispatcherState* state;
};

gboolean dispatchPosted(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<PostSource*>(source)->state->deliverOne();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_postSourceFuncs = {nullptr, nullptr, dispatchPosted, nullptr, nullptr, nullptr};

struct TimerTick {
    TaskDispatcherState* state;
    int id;
};

// A timer set on another thread reaches the window thread through the GLib context's own lock, which
// the thread sanitizer cannot see; these tell it of that hand-over.
void handOver([[maybe_unused]] TimerTick* tick) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(tick);
#endif
}

void takeOver([[maybe_unused]] TimerTick* tick) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(tick);
#endif
}

gboolean onTimerTick(gpointer data) {
    auto* tick = static_cast<TimerTick*>(data);
    takeOver(tick);
    return tick->state->tick(tick->id) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void deleteTimerTick(gpointer data) {
    delete static_cast<TimerTick*>(data);
}

}  // namespace

void TaskDispatcherState::deliverOne() {
    PostedTask posted;
    bool deliver = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (queue.empty()) {
            g_source_set_ready_time(postSource, -1);
            return;
        }
        posted = queue.front();
        queue.pop_front();
        if (queue.empty())
            g_source_set_ready_time(postSource, -1);
        auto owner = owners.find(posted.owner);
        if (owner != owners.end() && owner->second.count >= 0 && owner->second.cancels == posted.cancels) {
            --owner->second.count;
            deliver = true;
        }
    }
    // Outside the lock: the task may post, cancel or touch timers.
    if (deliver)
        posted.task->run();
    posted.task->release();
}

bool TaskDispatcherState::tick(int id) {
    Runable* task = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto timer = timers.find(id);
        if (timer == timers.end())
            return false;
        timer->second.running = true;
        task = timer->second.task;
    }
    task->run();
    {
        std::lock_guard<std::mutex> guard(lock);
        auto timer = timers.find(id);
        if (timer != timers.end()) {
            timer->second.running = false;
            return true;
        }
    }
    // Killed while it ran: the killer left the release to us.
    task->release();
    return false;
}

TaskDispatcher::TaskDispatcher(GMainContext* context) : state_(std::make_unique<TaskDispatcherState>()) {
    state_->context = context ? g_main_context_ref(context) : g_main_context_ref_thread_default();
    GSource* source = g_source_new(&g_postSourceFuncs, sizeof(PostSource));
    reinterpret_cast<PostSource*>(source)->state = state_.get();
    g_source_set_name(source, "TaskDispatcher posts");
    g_source_set_ready_time(source, -1);
    g_source_attach(source, state_->context);
    state_->postSource = source;
}

TaskDispatcher::~TaskDispatcher() {
    std::deque<PostedTask> queue;
    std::map<int, Timer> timers;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        queue.swap(state_->queue);
        timers.swap(state_->timers);
    }
    g_source_destroy(state_->postSource);
    g_source_unref(state_->postSource);
    for (auto& [id, timer] : timers) {
        g_source_destroy(timer.source);
        g_source_unref(timer.source);
        timer.task->release();
    }
    for (PostedTask& posted : queue)
        posted.task->release();
    g_main_context_unref(state_->context);
}

TaskDispatcher* TaskDispatcher::create() {
    std::lock_guard<std::mutex> guard(g_createMutex);
    TaskDispatcher* existing = g_instance.load(std::memory_order_acquire);
    if (existing)
        return existing;
    auto* dispatcher = new TaskDispatcher(nullptr);
    g_instance.store(dispatcher, std::memory_order_release);
    return dispatcher;
}

TaskDispatcher* TaskDispatcher::instance() {
    return g_instance.load(std::memory_order_acquire);
}

TaskDispatcher::OwnerKey TaskDispatcher::defaultOwner() {
    return &g_defaultOwner;
}

void TaskDispatcher::post(OwnerKey owner, Runable* task) {
    if (!task)
        return;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        OwnerEntry& entry = state_->owners[owner];
        ++entry.count;
        state_->queue.push_back({owner, task, entry.cancels});
    }
    // Wakes the window thread's loop if it sleeps.
    g_source_set_ready_time(state_->postSource, 0);
}

void TaskDispatcher::cancel(OwnerKey owner) {
    std::lock_guard<std::mutex> guard(state_->lock);
    auto entry = state_->owners.find(owner);
    if (entry == state_->owners.end())
        return;
    entry->second.count = -1;
    ++entry->second.cancels;
}

int TaskDispatcher::setTimer(unsigned elapseMs, Runable* task) {
    if (!task)
        return 0;
    std::lock_guard<std::mutex> guard(state_->lock);
    int id = ++state_->lastTimerId;
    // As the system timer does: shorter intervals would spin the window thread.
    GSource* source = g_timeout_source_new(std::max(elapseMs, kMinTimerMs));
    g_source_set_name(source, "TaskDispatcher timer");
    auto* tick = new TimerTick{state_.get(), id};
    handOver(tick);
    g_source_set_callback(source, onTimerTick, tick, deleteTimerTick);
    state_->timers[id] = Timer{task, source, false};
    g_source_attach(source, state_->context);
    return id;
}

void TaskDispatcher::killTimer(int id) {
    Timer timer;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        auto found = state_->timers.find(id);
        if (found == state_->timers.end())
            return;
        timer = found->second;
        state_->timers.erase(found);
    }
    g_source_destroy(timer.source);
    g_source_unref(timer.source);
    if (!timer.running)
        timer.task->release();
}

bool TaskDispatcher::isWindowThread() const {
    return g_main_context_is_owner(state_->context);
}

void postToUi(Runable* task) {
    TaskDispatcher* dispatcher = TaskDispatcher::instance();
    if (!dispatcher) {
        if (task)
            task->release();
        return;
    }
    dispatcher->post(TaskDispatcher::defaultOwner(), task);
}

void postToUi(std::function<void()> function) {
    postToUi(new FunctionRunable<std::function<void()>>(std::move(function)));
}
