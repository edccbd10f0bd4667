#pragma once
// The records waiting for the log writer thread. Appending never waits for the disk beyond one flush:
// a record is refused while more than the limit is pending, and the writer is woken once the limit is
// reached.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace common {

class LogPendingText {
  public:
    static constexpr size_t kLimit = 10240;

    enum class Append { Dropped, Queued, QueuedAndWoke };
    struct Counts {
        uint64_t accepted = 0;
        uint64_t dropped = 0;
    };

    LogPendingText();

    // Any thread.
    Append append(std::string_view record);

    // Writer thread: waits until the limit is reached, a flush or the stop is asked, or `period` passed;
    // then hands what is pending to `write` under the lock and empties it. False once stopped.
    bool drain(std::chrono::milliseconds period, const std::function<void(std::string_view)>& write);

    // Any thread but the writer's: waits until everything appended before the call went through
    // `write`, at most `timeout`; false on time-out.
    bool flush(std::chrono::milliseconds timeout);
    // Makes the writer's next drain the last.
    void stop();

    // Records accepted and dropped so far.
    Counts counts();

  private:
    std::mutex mutex_;
    std::condition_variable wakeWriter_;
    std::condition_variable drained_;
    std::string text_;
    bool stopRequested_ = false;
    uint64_t flushesAsked_ = 0;
    uint64_t flushesDone_ = 0;
    Counts counts_;
};

}  // namespace common
