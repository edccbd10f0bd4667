#pragma once
// A private GMainContext made thread-default for the test's thread, like the window thread's.

#include <glib.h>

#include <functional>

class TestMainContext {
  public:
    TestMainContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    ~TestMainContext() {
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    GMainContext* get() const { return context_; }

    // Dispatches until nothing is ready.
    void drain() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }
    // Dispatches, sleeping while nothing is ready, until `done` holds.
    void runUntil(const std::function<bool()>& done) {
        while (!done())
            g_main_context_iteration(context_, TRUE);
    }

  private:
    GMainContext* context_;
};
