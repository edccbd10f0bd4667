#pragma once
// What MRMulCurlDownloader and MRMulHttpDownloader share: after the size request, the thread count,
// the range split, the part files bound to the file they came from, one thread per range, the
// heartbeat on the window thread, the one retry per failed part, the result check and the join. Only
// the transfer of one part (_threadItemDownload) differs.
//
// Offsets and sizes are 64-bit. A part's bytes are written only when the server answers with exactly
// the range asked for (or the whole file to a request for all of it); a server that ignores Range
// gets the file fetched as one range over one connection for the rest of the run.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/tasks/timer_handle.h"
#include "download/segmented/segment_part.h"
#include "utility/transfer/transfer_rules.h"

namespace download {

// What a segmented download takes from the program that runs it: the flag that ends every transfer (the
// user is quitting), and the thread count remembered between the downloads of a run (-1 until one chose).
struct SegmentedRun {
    const std::atomic<bool>& exitFlag;
    std::atomic<int>& threadCount;
};

// (percent, file size, bytes in the part files); called on the window thread once a second.
using SegmentedProgress = std::function<void(int percent, std::uint64_t fileSize, std::uint64_t downloaded)>;

// What the size request learnt of the file.
struct RemoteFile {
    std::uint64_t size = 0;
    // The answer's ETag, else its Last-Modified; empty when it had neither (or an unusable one).
    std::string validator;
};

// The texts and codes in which the two downloaders differ within the shared steps.
struct SegmentedFlavour {
    const char* downloadTag;
    const char* partTag;
    int rttValue;             // the first number of the "RTT is" line
    bool exitEndsAtOnce;      // the exit flag ends the call right after the wait, returning false
    bool countInFailureLogs;  // the failure lines carry the part's byte count
    int joinOpenError;        // part file not opened or mapped
    int joinWriteError;       // write to the target failed
};

class SegmentedDownloader {
  public:
    SegmentedDownloader(const SegmentedFlavour& flavour, SegmentedRun run);
    virtual ~SegmentedDownloader();
    SegmentedDownloader(const SegmentedDownloader&) = delete;
    SegmentedDownloader& operator=(const SegmentedDownloader&) = delete;

    // Set before downloadFile; may be empty.
    void setProgressCallback(SegmentedProgress callback) { progressCallback_ = std::move(callback); }
    // Set before downloadFile: every request of the download ends by this rule.
    void setStallRule(const utility::transfer::StallRule& rule) { stallRule_ = rule; }
    std::uint64_t fileSize() const { return fileSize_; }

  protected:
    // Polls the exit flag while it lives and calls cancelTransfers() once it is set, so that a
    // transfer blocked on the network ends within a second.
    class ExitWatch {
      public:
        explicit ExitWatch(SegmentedDownloader& owner);
        ~ExitWatch();
        ExitWatch(const ExitWatch&) = delete;
        ExitWatch& operator=(const ExitWatch&) = delete;

      private:
        std::mutex mutex_;
        std::condition_variable ended_;
        bool ending_ = false;
        std::thread thread_;
    };

    // The steps after the size request. `resume` false discards the part files first.
    bool downloadParts(const std::string& path, bool resume, const RemoteFile& remote,
                       long long sizeRequestMs, int& error, int& errorDetail);

    // Transfers one part; on the part's thread or, for its retry, on the calling thread.
    virtual void _threadItemDownload(SegmentPart* part) = 0;
    // Any thread: makes running transfers end now (the exit flag, or a wait given up).
    virtual void cancelTransfers() {}

    // For the part transfers. The size of the part file, after the "too small" rule, counted into
    // the totals; true when the part file already holds the whole range (the part is then done).
    bool takeCachedPart(SegmentPart& part, std::uint64_t& cached);
    void addDownloaded(SegmentPart& part, std::uint64_t bytes);
    // True once the transfers must end: the user is quitting or the wait was given up.
    bool shouldStop() const;
    bool exitRequested() const;
    // Judges the answer to a range request from `offset`, and remembers a server that ignores Range.
    RangeAnswer judgeAnswer(const RangeAnswerHeaders& answer, const SegmentPart& part, std::uint64_t offset);
    // The version the part files hold, for If-Range.
    const std::string& boundValidator() const { return remote_.validator; }
    const utility::transfer::StallRule& stallRule() const { return stallRule_; }

    SegmentedRun run_;
    std::string url_;
    std::uint64_t fileSize_ = 0;

  private:
    struct Heartbeat;

    void runPart(SegmentPart* part);
    void startParts(std::vector<SegmentPart>& parts);
    bool waitForParts();
    // The number of ranges: the one the part files were cut in when they belong to this file and are
    // to be resumed, else `chosen`. Part files of anything else are removed.
    unsigned bindPartFiles(const std::string& path, unsigned chosen, bool resume);
    void retryFailedParts(std::vector<SegmentPart>& parts);
    bool join(const std::string& path, const std::vector<SegmentPart>& parts, int& error, int& errorDetail);

    const SegmentedFlavour& flavour_;
    SegmentedProgress progressCallback_;
    utility::transfer::StallRule stallRule_;
    std::shared_ptr<Heartbeat> heartbeat_;
    TimerHandle heartbeatTimer_;
    RemoteFile remote_;
    std::atomic<bool> givenUp_{false};
    std::atomic<bool> rangeIgnored_{false};
    std::mutex runningMutex_;
    std::condition_variable partEnded_;
    unsigned running_ = 0;
};

}  // namespace download
