/*
 * Drives a segmented download whose per-part transfer a subclass supplies through
 * _threadItemDownload. downloadParts binds the part files to the remote size and validator, splits
 * the file into ranges and runs each range on its own worker thread. It then falls back to one
 * connection if the server ignored ranges, retries failed parts once on the calling thread, and
 * joins the parts into the target. Part threads share the heartbeat's atomic byte count, running_
 * under runningMutex_, and the givenUp_ and rangeIgnored_ flags. ExitWatch polls the run's exit
 * flag and calls cancelTransfers.
 */
#include "download/segmented/segmented_downloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/log/log.h"
#include "base/tasks/runable.h"
#include "base/tasks/worker_thread.h"
#include "download/segmented/part_binding.h"
#include "download/segmented/part_join.h"
#include "download/segmented/thread_count.h"
#include "utility/ufile.h"

namespace download {
namespace {

constexpr auto kPartWait = std::chrono::hours(10);
constexpr auto kExitPoll = std::chrono::milliseconds(100);
constexpr unsigned kHeartbeatMs = 1000;
// Part files below this size are downloaded again rather than resumed.
constexpr std::uint64_t kSmallestResumable = 4194304;
// More part files than this are never made, nor looked for.
constexpr unsigned kMaxHeldParts = 1024;

unsigned long long ull(std::uint64_t value) {
    return static_cast<unsigned long long>(value);
}

// A disk that cannot take the parts will not take them on a retry either.
bool localWriteFailed(const std::vector<SegmentPart>& parts) {
    // Checked before the fallback and the retry: if any part hit the local write error, nothing
    // more is fetched.
    return std::any_of(parts.begin(), parts.end(), [](const SegmentPart& part) {
        return part.error == utility::transfer::kLocalWriteError;
    });
}

std::uint64_t fileSizeOrZero(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
               ? static_cast<std::uint64_t>(status.st_size)
               : 0;
}

}  // namespace

// The heartbeat's view of a call; shared with the timer task, which may run a last time after the call.
struct SegmentedDownloader::Heartbeat {
    std::atomic<std::uint64_t> downloaded{0};
    std::uint64_t fileSize = 0;
    SegmentedProgress callback;

    void tick() const {
        if (!callback)
            return;
        const std::uint64_t now = downloaded.load();
        // Example: 250 of 1000 bytes gives 25; the cast truncates, so 999 of 1000 shows 99.
        const int percent = static_cast<int>(static_cast<double>(now) / static_cast<double>(fileSize) * 100);
        callback(percent, fileSize, now);
    }
};

// The watcher wakes every 100 ms, or early when the destructor signals ending_; on an exit request
// it cancels the transfers once and stops watching.
SegmentedDownloader::ExitWatch::ExitWatch(SegmentedDownloader& owner) {
    thread_ = std::thread([this, &owner] {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (owner.exitRequested()) {
                owner.cancelTransfers();
                return;
            }
            ended_.wait_for(lock, kExitPoll);
        }
    });
}

// ending_ is set under the mutex so the thread cannot miss it between its check and its wait; the
// join means cancelTransfers is not running after destruction.
SegmentedDownloader::ExitWatch::~ExitWatch() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

SegmentedDownloader::SegmentedDownloader(const SegmentedFlavour& flavour, SegmentedRun run)
    : run_(run), flavour_(flavour) {}

SegmentedDownloader::~SegmentedDownloader() {
    heartbeatTimer_.stop();
}

bool SegmentedDownloader::exitRequested() const {
    return run_.exitFlag.load();
}

bool SegmentedDownloader::shouldStop() const {
    return exitRequested() || givenUp_.load();
}

bool SegmentedDownloader::takeCachedPart(SegmentPart& part, std::uint64_t& cached) {
    const char* tag = flavour_.partTag;
    cached = fileSizeOrZero(part.partPath);
    LOGT(tag, "cache size %llu", ull(cached));
    // Example: a 1 MB part file is below the 4 MB threshold and is deleted, so the part starts
    // from 0; a file exactly the range's length makes the part done with no request.
    if (cached >= 1 && cached < kSmallestResumable) {
        LOGT(tag, "too small");
        utility::ufile::removeFile(part.partPath);
        cached = 0;
    } else if (cached > part.length()) {
        // Longer than its range: not a piece of this split, so never resumed.
        LOGT(tag, "too big");
        utility::ufile::removeFile(part.partPath);
        cached = 0;
    }
    // Counted into the shared total even when the part is complete, so progress starts from what
    // the disk already holds.
    heartbeat_->downloaded += cached;
    part.downloaded = cached;
    if (cached == part.length()) {
        LOGT(tag, "has downloaded");
        part.done = true;
        return true;
    }
    return false;
}

void SegmentedDownloader::addDownloaded(SegmentPart& part, std::uint64_t bytes) {
    heartbeat_->downloaded += bytes;
    part.downloaded += bytes;
}

RangeAnswer SegmentedDownloader::judgeAnswer(const RangeAnswerHeaders& answer, const SegmentPart& part,
                                             std::uint64_t offset) {
    // Compares against the size and validator from the size request, which downloadParts stores
    // before any part starts.
    const RangeAnswer judged = checkRangeAnswer(answer, part, offset, fileSize_, remote_.validator);
    const char* tag = flavour_.partTag;
    switch (judged) {
        case RangeAnswer::kRangeIgnored:
            LOGT(tag, "range ignored by server %s", part.partPath.c_str());
            // Read by downloadParts only after every part thread has ended, where it triggers the
            // one-connection fallback.
            rangeIgnored_ = true;
            break;
        case RangeAnswer::kChanged:
            LOGT(tag, "file changed on server %s", part.partPath.c_str());
            break;
        case RangeAnswer::kBadRange:
            LOGT(tag, "bad range answer %d %s", answer.status, answer.contentRange.c_str());
            break;
        default:
            break;
    }
    return judged;
}

unsigned SegmentedDownloader::bindPartFiles(const std::string& path, unsigned chosen, bool resume) {
    const std::optional<PartBinding> held = readPartBinding(path);
    // Parts of this very file from an earlier run, whichever method wrote them, are picked up in the
    // split they were cut in.
    unsigned count = chosen;
    // Example: chosen 8 and a held binding of the same size, count 4 and the same validator give
    // count 4, so the four old part files are resumed in their own split; an empty validator never
    // allows this.
    if (resume && held && held->size == fileSize_ && !held->validator.empty() &&
        held->validator == remote_.validator && held->count >= 1 && held->count <= kMaxHeldParts &&
        held->count <= fileSize_)
        count = held->count;
    const PartBinding wanted{fileSize_, count, remote_.validator};
    // Deletes part files when not resuming or when the binding differs, up to the larger of the
    // old and new counts so no leftover of a wider split remains, and never past 1024.
    if (!resume || !held || !(*held == wanted)) {
        const unsigned stale = held ? std::max(held->count, count) : count;
        for (unsigned i = 0; i < stale && i < kMaxHeldParts; ++i)
            utility::ufile::removeFile(partPathFor(path, i));
    }
    // Rewritten only when it differs, before any part is fetched, so an interrupted run leaves a
    // binding that matches its part files.
    if (!held || !(*held == wanted))
        writePartBinding(path, wanted);
    return count;
}

void SegmentedDownloader::runPart(SegmentPart* part) {
    _threadItemDownload(part);
    std::lock_guard lock(runningMutex_);
    --running_;
    partEnded_.notify_all();
}

void SegmentedDownloader::startParts(std::vector<SegmentPart>& parts) {
    std::vector<std::unique_ptr<WorkerThread>> threads;
    {
        std::lock_guard lock(runningMutex_);
        // Set before any thread starts, so a part that ends at once cannot bring the count to 0
        // while others are still being started.
        running_ = static_cast<unsigned>(parts.size());
    }
    for (unsigned i = 0; i < parts.size(); ++i) {
        SegmentPart& part = parts[i];
        LOGT(flavour_.downloadTag, "part %u: start %llu end %llu filePath %s", i, ull(part.start),
             ull(part.end), part.partPath.c_str());
        threads.push_back(std::make_unique<WorkerThread>());
        threads.back()->start(new MemberFuncRunable1<SegmentedDownloader, SegmentPart*>(
            this, &SegmentedDownloader::runPart, &part));
    }
    if (!waitForParts()) {
        LOGT(flavour_.downloadTag, "time out");
        // Parts still running count as not done; they are ended before anything else touches their files.
        givenUp_ = true;
        // cancelTransfers ends the stalled transfers, and the unbounded wait that follows holds
        // until every part thread has reported back.
        cancelTransfers();
        std::unique_lock lock(runningMutex_);
        partEnded_.wait(lock, [this] { return running_ == 0; });
    }
    for (auto& thread : threads)
        thread->stop(WorkerThread::kInfinite);
}

bool SegmentedDownloader::waitForParts() {
    std::unique_lock lock(runningMutex_);
    return partEnded_.wait_for(lock, kPartWait, [this] { return running_ == 0; });
}

void SegmentedDownloader::retryFailedParts(std::vector<SegmentPart>& parts) {
    const char* tag = flavour_.downloadTag;
    bool anyFailed = false;
    for (const SegmentPart& part : parts) {
        if (part.done)
            continue;
        anyFailed = true;
        if (flavour_.countInFailureLogs)
            LOGT(tag, "error %s recved:%llu", part.partPath.c_str(), ull(part.downloaded));
        else
            LOGT(tag, "error %s", part.partPath.c_str());
    }
    // No retry after a timeout, when every part is done, or when the disk refused a write.
    if (!anyFailed || givenUp_ || localWriteFailed(parts))
        return;
    LOGT(tag, "try");
    for (SegmentPart& part : parts) {
        if (part.done)
            continue;
        part.error = 0;
        part.errorDetail = 0;
        // The part's bytes leave the shared total so the retry's own count is not added on top of
        // this attempt's.
        heartbeat_->downloaded -= part.downloaded;
        LOGT(tag, "try %s", part.partPath.c_str());
        _threadItemDownload(&part);
    }
}

bool SegmentedDownloader::downloadParts(const std::string& path, bool resume, const RemoteFile& remote,
                                        long long sizeRequestMs, int& error, int& errorDetail) {
    const char* tag = flavour_.downloadTag;
    // Per-call state is reset here; a new Heartbeat for each call leaves any last tick of the
    // previous timer on its own object.
    remote_ = remote;
    fileSize_ = remote.size;
    givenUp_ = false;
    rangeIgnored_ = false;
    heartbeat_ = std::make_shared<Heartbeat>();
    heartbeat_->fileSize = fileSize_;
    heartbeat_->callback = progressCallback_;

    if (utility::ufile::exists(path))
        utility::ufile::removeFile(path);
    // Example: 8 threads for a 3-byte file become 3, since no range may be empty.
    unsigned count = static_cast<unsigned>(calcThreadCount(run_.threadCount, sizeRequestMs));
    if (count > fileSize_)
        count = static_cast<unsigned>(fileSize_);
    const unsigned chosen = count;
    count = bindPartFiles(path, chosen, resume);
    if (count != chosen)
        run_.threadCount = static_cast<int>(count);
    LOGT(tag, "RTT is %d item %llu ", flavour_.rttValue, ull(fileSize_ / count));

    heartbeatTimer_.stop();
    // The task holds its own shared pointer, so a tick after the call ends still has a valid
    // Heartbeat.
    heartbeatTimer_.start(kHeartbeatMs, makeRunable([heartbeat = heartbeat_] { heartbeat->tick(); }));

    std::vector<SegmentPart> parts = splitRanges(url_, path, fileSize_, count);
    startParts(parts);
    // With this flavour an exit request ends the call with false before any fallback, retry or
    // join.
    if (flavour_.exitEndsAtOnce && exitRequested()) {
        heartbeatTimer_.stop();
        return false;
    }
    if (rangeIgnored_ && !givenUp_ && !exitRequested() && !localWriteFailed(parts)) {
        // The server sends the whole file whatever range is asked: fetch it as one range, and keep to one
        // connection for the rest of the run.
        LOGT(tag, "range ignored, one connection");
        // All part files of the ignored-range pass are discarded; the whole file is then fetched
        // as one range on this thread, and the binding records a count of 1.
        for (const SegmentPart& part : parts)
            utility::ufile::removeFile(part.partPath);
        run_.threadCount = 1;
        writePartBinding(path, {fileSize_, 1, remote_.validator});
        heartbeat_->downloaded = 0;
        parts = splitRanges(url_, path, fileSize_, 1);
        _threadItemDownload(&parts[0]);
    }
    retryFailedParts(parts);
    heartbeatTimer_.stop();

    bool result = true;
    for (const SegmentPart& part : parts) {
        if (part.error == 0 && part.done)
            continue;
        error = part.error;
        errorDetail = part.errorDetail;
        if (flavour_.countInFailureLogs)
            LOGT(tag, "download error %d_%d  %s recved:%llu", part.error, part.errorDetail,
                 part.partPath.c_str(), ull(part.downloaded));
        else
            LOGT(tag, "download error %d_%d  %s", part.error, part.errorDetail, part.partPath.c_str());
        result = false;
        break;
    }
    // On exit no join is made, and the part files and binding are kept.
    if (exitRequested()) {
        LOGT(tag, "main exit.do nothing");
        return flavour_.exitEndsAtOnce ? false : result;
    }
    if (result) {
        result = join(path, parts, error, errorDetail);
        // The binding file is removed only after a successful join; a failed join keeps it along
        // with the remaining part files.
        if (result)
            utility::ufile::removeFile(partBindingPath(path));
    }
    LOGT(tag, "heart thread end");
    return result;
}

bool SegmentedDownloader::join(const std::string& path, const std::vector<SegmentPart>& parts, int& error,
                               int& errorDetail) {
    return joinParts(path, parts, {flavour_.downloadTag, flavour_.joinOpenError, flavour_.joinWriteError},
                     error, errorDetail);
}

}  // namespace download
