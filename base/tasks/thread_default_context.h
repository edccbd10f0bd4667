#pragma once
// Makes a GMainContext the calling thread's default one while the guard lives. A libsoup session belongs
// to the thread-default context it was made in, so transfers on worker threads bring their own context
// rather than borrowing the window thread's.

#include <glib.h>

namespace base {

class ThreadDefaultContext {
  public:
    explicit ThreadDefaultContext(GMainContext* context) : context_(context) {
        g_main_context_push_thread_default(context_);
    }
    ~ThreadDefaultContext() { g_main_context_pop_thread_default(context_); }
    ThreadDefaultContext(const ThreadDefaultContext&) = delete;
    ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;

  private:
    GMainContext* context_;
};

}  // namespace base
