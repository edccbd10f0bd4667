#pragma once
// MRReporter: telemetry events from every thread, queued and sent by one worker as signed JSON batches
// to the collection service. A batch goes when 3 events are queued, when a caller flushes, every
// 5 minutes and at stop; more than 1000 queued events go as several batches of at most 1000. A batch
// that fails is logged and dropped; there is no retry.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "base/tasks/worker_thread.h"
#include "report/event_batch.h"

namespace report {

// Where batches go and how they are signed; shared with the collection service.
struct CollectionTarget {
    std::string host;
    std::string salt;
    long long multiplier = 0;
};

}  // namespace report

class MRReporter {
  public:
    using PropertiesCallback = report::PropertiesCallback;

    // How long one request may take; a service that never answers must not hold the queue.
    static constexpr long kDefaultRequestTimeoutMs = 30000;

    // The process's reporter, never destroyed: threads still running at exit may call it.
    static MRReporter& instance();

    MRReporter() = default;
    // Stops a running worker (bounded like stop()).
    ~MRReporter();
    MRReporter(const MRReporter&) = delete;
    MRReporter& operator=(const MRReporter&) = delete;

    // Starts the worker once; later calls are ignored.
    void start(const std::string& openId, const std::string& pcid, report::CollectionTarget target);
    // Any thread, before start or while running: queues the event stamped now. Ignored once stop()
    // has returned.
    void report(const char* eventKey, PropertiesCallback properties = {});
    // Sends what is queued without waiting for more.
    void flush();
    // The player version of the remote configuration; empty leaves "mnq_version" out.
    void setPlayerVersion(const std::string& version);
    void setRequestTimeoutMs(long timeoutMs) { requestTimeoutMs_ = timeoutMs; }
    // Sends what is queued in one last batch and ends the worker; returns within 5000 ms even when
    // the collection service never answers.
    void stop();

  private:
    void _threadReport();
    // Waits for a wake signal up to `timeoutMs`, then clears it (an auto-reset event).
    void waitForWake(int timeoutMs);
    void wake();
    void send(const std::string& body, std::size_t eventCount);

    std::mutex mutex_;
    std::deque<report::QueuedEvent> queue_;
    report::CommonProperties common_;
    report::CollectionTarget target_;
    bool wakeSignalled_ = false;
    bool workerEnded_ = false;
    std::condition_variable wakeChanged_;
    std::condition_variable workerEndedChanged_;

    std::atomic<bool> stopFlag_{false};
    // Aborts a request still running when stop's time is nearly up.
    std::atomic<bool> cancel_{false};
    std::atomic<long> requestTimeoutMs_{kDefaultRequestTimeoutMs};
    bool started_ = false;
    std::atomic<bool> stopped_{false};
    WorkerThread worker_;
};
