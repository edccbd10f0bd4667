/*
 * Bounds only the connect phase of one request. A watcher thread waits up to the limit on a
 * condition variable and cancels the object's own cancellable unless a message signal marks the
 * connection up first, or the destructor ends the wait. The request must be sent with
 * cancellable(), which also follows the caller's parent. The destructor joins the watcher before
 * it disconnects the signals and drops the cancellable, so neither a callback nor the watcher can
 * reach a freed object.
 */
#include "utility/http/connect_deadline.h"

#include <libsoup/soup.h>

#include "base/log/log.h"

namespace utility {

ConnectDeadline::ConnectDeadline(SoupMessage* message, GCancellable* parent, std::chrono::milliseconds limit)
    : message_(message), parent_(parent), own_(g_cancellable_new()) {
    if (parent_)
        parentHandler_ = g_cancellable_connect(parent_, G_CALLBACK(onParentCancelled), own_, nullptr);
    g_signal_connect(message_, "network-event", G_CALLBACK(onNetworkEvent), this);
    // A connection kept from an earlier request raises no network event: the request going out says it.
    g_signal_connect(message_, "wrote-headers", G_CALLBACK(onWroteHeaders), this);
    watcher_ = std::thread([this, limit] {
        std::unique_lock lock(mutex_);
        // True means connected or destroyed in time, so nothing is cancelled.
        if (changed_.wait_for(lock, limit, [this] { return connected_ || ended_; }))
            return;
        // Set under the lock before the cancel, so expired() read after the send reports the
        // time-out.
        expired_ = true;
        LOGT("utility::ConnectDeadline", "connect timed out after %lld ms!",
             static_cast<long long>(limit.count()));
        g_cancellable_cancel(own_);
    });
}

ConnectDeadline::~ConnectDeadline() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the watcher cannot miss it between its predicate check and its
        // wait.
        ended_ = true;
    }
    changed_.notify_all();
    watcher_.join();
    g_signal_handlers_disconnect_by_data(message_, this);
    if (parent_)
        g_cancellable_disconnect(parent_, parentHandler_);
    g_object_unref(own_);
}

bool ConnectDeadline::expired() {
    std::lock_guard lock(mutex_);
    return expired_;
}

void ConnectDeadline::markConnected() {
    {
        std::lock_guard lock(mutex_);
        connected_ = true;
    }
    changed_.notify_all();
}

void ConnectDeadline::onNetworkEvent(SoupMessage*, int event, void*, void* self) {
    if (event == G_SOCKET_CLIENT_COMPLETE)
        static_cast<ConnectDeadline*>(self)->markConnected();
}

void ConnectDeadline::onWroteHeaders(SoupMessage*, void* self) {
    static_cast<ConnectDeadline*>(self)->markConnected();
}

// Gets our cancellable as its value: the cancelling thread touches nothing of the sending thread's object.
void ConnectDeadline::onParentCancelled(GCancellable*, void* own) {
    g_cancellable_cancel(static_cast<GCancellable*>(own));
}

}  // namespace utility
