/*
 * Runs one worker thread over a shared queue. report() appends under the mutex and wakes the
 * worker once enough is queued. The worker takes a batch, builds the body with the common
 * properties copied under the same lock, signs it and posts it. stop() drives the worker through a
 * last drain, then cancels any request still running and joins the thread within a fixed time.
 */
#include "report/reporter.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>

#include "base/log/log.h"
#include "base/tasks/tick_count.h"
#include "report/telemetry_signature.h"
#include "utility/curl/curl_downloader.h"
#include "utility/usystem.h"

namespace {

constexpr std::size_t kWakeCount = 3;
// A flood of events goes as several requests of this many, so that no request grows without bound.
constexpr std::size_t kMaxBatchEvents = 1000;
constexpr int kWakeIntervalMs = 300000;
constexpr int kStopWaitMs = 5000;
// The last batch gets this long before a request still running is cancelled; the rest of the stop
// time covers the cancel, which libcurl notices within about a second.
constexpr int kStopSendMs = 3000;
// "[]" for an empty batch is 2 characters, while any event object is longer, so a body this short
// means there is nothing to send.
constexpr std::size_t kShortestBody = 5;
constexpr std::size_t kShortestDigest = 16;
// send() is a step of the worker's loop and logs under the loop's name.
constexpr const char* kWorkerTag = "MRReporter::_threadReport";

long long secondsNowMs() {
    return static_cast<long long>(std::time(nullptr)) * 1000;
}

}  // namespace

MRReporter& MRReporter::instance() {
    // A heap object that is never deleted outlives the static destructors.
    static MRReporter* const reporter = new MRReporter;
    return *reporter;
}

MRReporter::~MRReporter() {
    if (started_)
        stop();
}

void MRReporter::start(const std::string& openId, const std::string& pcid, report::CollectionTarget target) {
    if (started_)
        return;
    {
        std::lock_guard lock(mutex_);
        common_.openId = openId;
        common_.deviceId = pcid;
        target_ = std::move(target);
    }
    stopped_ = false;
    // started_ becomes true only if the worker thread actually started, so a failed start can be
    // tried again.
    started_ = worker_.start(new MemberFuncRunable<MRReporter>(this, &MRReporter::_threadReport));
}

void MRReporter::report(const char* eventKey, PropertiesCallback properties) {
    if (stopped_.load(std::memory_order_acquire))
        return;
    // A null key becomes an empty string. The timestamp is taken when report() runs, not when the
    // batch goes.
    report::QueuedEvent event{eventKey ? eventKey : "", secondsNowMs(), std::move(properties)};
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
        full = queue_.size() >= kWakeCount;
    }
    if (full)
        wake();
}

void MRReporter::flush() {
    wake();
}

void MRReporter::setPlayerVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    common_.playerVersion = version;
}

void MRReporter::stop() {
    if (!started_) {
        stopped_.store(true, std::memory_order_release);
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    stopFlag_ = true;
    wake();
    worker_.requestStop();
    {
        std::unique_lock lock(mutex_);
        // Gives the worker up to 3000 ms to send what is left. The predicate also catches an end
        // that was signalled before the wait began.
        workerEndedChanged_.wait_for(lock, std::chrono::milliseconds(kStopSendMs),
                                     [this] { return workerEnded_; });
    }
    // Set only after the wait, so that a request still running is aborted through the pointer
    // handed to postRequest.
    cancel_ = true;
    auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    // The join gets whatever remains of the 5000 ms. For example, 3200 ms already spent leaves
    // 1800 ms, and more than 5000 ms spent gives 0.
    worker_.stop(std::max(0, kStopWaitMs - static_cast<int>(spent.count())));
    started_ = false;
    stopped_.store(true, std::memory_order_release);
}

void MRReporter::wake() {
    {
        std::lock_guard lock(mutex_);
        wakeSignalled_ = true;
    }
    wakeChanged_.notify_one();
}

void MRReporter::waitForWake(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // A wake that came before the wait is kept in wakeSignalled_, so it is not lost. Clearing the
    // flag after either a wake or a timeout makes the next wait block again.
    wakeChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return wakeSignalled_; });
    wakeSignalled_ = false;
}

void MRReporter::_threadReport() {
    bool backlog = false;
    for (;;) {
        // There is no wait while stopping or while events are left over from a full batch, so the
        // queue drains batch after batch.
        if (!stopFlag_ && !backlog) {
            LOGP("waitfor event");
            waitForWake(kWakeIntervalMs);
            LOGP("event comming");
        }
        std::deque<report::QueuedEvent> batch;
        report::CommonProperties common;
        {
            std::lock_guard lock(mutex_);
            const auto taken =
                queue_.begin() + static_cast<std::ptrdiff_t>(std::min(queue_.size(), kMaxBatchEvents));
            batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(taken));
            queue_.erase(queue_.begin(), taken);
            backlog = !queue_.empty();
            common = common_;
        }
        std::string body =
            report::buildBatch(batch, common, [] { return utility::usystem::createGuidText(); });
        if (body.size() <= kShortestBody) {
            LOGP("no body");
        } else {
            send(body, batch.size());
        }
        // At stop, events reported while the last batch was on its way go too, unless time is up.
        if (stopFlag_) {
            std::lock_guard lock(mutex_);
            backlog = !queue_.empty();
            // Keeps looping for events reported during the last send until the queue is empty or
            // stop has set cancel_.
            if (!backlog || cancel_)
                break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        workerEnded_ = true;
    }
    workerEndedChanged_.notify_all();
}

void MRReporter::send(const std::string& body, std::size_t eventCount) {
    report::CollectionTarget target;
    {
        std::lock_guard lock(mutex_);
        target = target_;
    }
    // Seconds from the clock plus a millisecond part from the tick count. For example, 100 s and a
    // tick count of 12345 give 100345. The same value goes into both the header and the digest.
    const long long timestamp = secondsNowMs() + base::tickCount() % 1000;
    const std::string digest = report::telemetryDigest(target.salt, timestamp, eventCount, target.multiplier);
    if (digest.size() < kShortestDigest) {
        LOGT(kWorkerTag, "md5 calc error!!");
        return;
    }
    LOGT(kWorkerTag, "%s", body.c_str());
    LOGT(kWorkerTag, "post report quest");
    const std::vector<std::string> headers = {"timestamp: " + std::to_string(timestamp),
                                              "signature: " + report::telemetrySignature(digest)};
    std::string response;
    // Bounded by the timeout in force now, and aborted once stop sets cancel_.
    MRCurlDownloader().postRequest(body, target.host + "/collection/biz/upload", headers, response,
                                   {requestTimeoutMs_.load(), &cancel_});
    LOGT(kWorkerTag, "report ret:%s", response.c_str());
}
