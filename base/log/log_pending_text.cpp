/*
 * One text buffer is shared by appending threads and the writer thread under a single mutex.
 * wakeWriter_ wakes the writer for a full buffer, a flush or a stop, and drained_ wakes flush
 * callers once their ticket is served. Flush tickets are numbered, so a flush returns true only
 * after a drain that began after its request.
 */
#include "base/log/log_pending_text.h"

namespace common {

LogPendingText::LogPendingText() {
    // The longest it can grow: the limit plus one record accepted just below it.
    text_.reserve(2 * kLimit);
}

LogPendingText::Append LogPendingText::append(std::string_view record) {
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The test is strictly greater, so a buffer exactly at the limit still takes one more
        // record of any size: 10240 pending plus a 500-byte record gives 10740.
        if (text_.size() > kLimit) {
            ++counts_.dropped;
            return Append::Dropped;
        }
        ++counts_.accepted;
        text_.append(record);
        full = text_.size() >= kLimit;
    }
    if (!full)
        return Append::Queued;
    // Only an append that leaves the text at or above the limit notifies the writer, and it does
    // so after the lock is released.
    wakeWriter_.notify_one();
    return Append::QueuedAndWoke;
}

bool LogPendingText::drain(std::chrono::milliseconds period,
                           const std::function<void(std::string_view)>& write) {
    std::unique_lock<std::mutex> lock(mutex_);
    wakeWriter_.wait_for(lock, period, [&] {
        return stopRequested_ || text_.size() >= kLimit || flushesAsked_ != flushesDone_;
    });
    // The lock is held through the whole drain, so all text appended before any ticket asked so
    // far is pending now and written below; every such ticket is served.
    uint64_t asked = flushesAsked_;
    if (!text_.empty()) {
        // Under the lock, so that records reach the file in the order they were accepted.
        write(text_);
        text_.clear();
    }
    if (flushesDone_ != asked) {
        flushesDone_ = asked;
        drained_.notify_all();
    }
    // A stop still gets this last drain, so text pending at the stop reaches the file.
    return !stopRequested_;
}

bool LogPendingText::flush(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t ticket = ++flushesAsked_;
    wakeWriter_.notify_one();
    // On time-out it returns false, but the ticket stays asked, so a later drain still marks it
    // done.
    return drained_.wait_for(lock, timeout, [&] { return flushesDone_ >= ticket; });
}

LogPendingText::Counts LogPendingText::counts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

void LogPendingText::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wakeWriter_.notify_one();
}

}  // namespace common
