#pragma once
// The connect time-out of the platform stack, which has one time-out for every socket wait: a request
// whose connection (with its proxy and TLS handshakes) is not up within the limit is cancelled. Lives
// around one soup_session_send on the sending thread; a watcher thread keeps the time.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

typedef struct _GCancellable GCancellable;
typedef struct _SoupMessage SoupMessage;

namespace utility {

class ConnectDeadline {
  public:
    // `parent` (may be null) still cancels the request.
    ConnectDeadline(SoupMessage* message, GCancellable* parent, std::chrono::milliseconds limit);
    ~ConnectDeadline();
    ConnectDeadline(const ConnectDeadline&) = delete;
    ConnectDeadline& operator=(const ConnectDeadline&) = delete;

    // The cancellable to send the request with.
    GCancellable* cancellable() const { return own_; }
    // True when the limit passed before the connection was up (the request was then cancelled).
    bool expired();

  private:
    static void onNetworkEvent(SoupMessage*, int event, void*, void* self);
    static void onWroteHeaders(SoupMessage*, void* self);
    static void onParentCancelled(GCancellable*, void* own);
    void markConnected();

    SoupMessage* message_;
    GCancellable* parent_;
    GCancellable* own_;
    unsigned long parentHandler_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
    bool ended_ = false;
    bool expired_ = false;
    std::thread watcher_;
};

}  // namespace utility
