#pragma once
// The rules every transfer of the program keeps, whichever HTTP stack carries it: the user agent, the
// status that counts as success, the size caps of each kind of download, the stall rule, the time-outs,
// and the code a failed write to a local file is reported with.

#include <chrono>
#include <cstdint>
#include <string>

namespace utility::transfer {

inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.2228.0 Safari/537.36";

// Only a 2xx answer carries what was asked for; anything else is a failure, never a body to keep.
inline bool isSuccessStatus(long status) {
    return status >= 200 && status <= 299;
}

// The most a caller takes of an answer that announces no length (or announces more).
inline constexpr std::uint64_t kDocumentCap = 1ull << 20;
inline constexpr std::uint64_t kIconCap = 4ull << 20;
inline constexpr std::uint64_t kImageCap = 32ull << 20;
inline constexpr std::uint64_t kApkCap = 4ull << 30;
inline constexpr std::uint64_t kPackageCap = 16ull << 30;

inline constexpr std::chrono::seconds kConnectTimeout{8};
// Redirects a transfer follows before it fails; the redirect rule checks every hop (http and https only,
// never from https down to http).
// A request of a segmented download, on either stack.
inline constexpr long kSegmentMaxRedirects = 5;
// A request of the platform stack's single-request client. The same document over libcurl may take up
// to kMemoryMaxRedirects: each stack keeps the limit its clients always had.
inline constexpr long kPlatformMaxRedirects = 20;
// An in-memory or posted request over libcurl: a redirect loop ends at once instead of at the time-out.
inline constexpr long kMemoryMaxRedirects = 30;
// A file download over libcurl.
inline constexpr long kFileMaxRedirects = 5;
// An upload: its body cannot be sent again, so any redirect fails it.
inline constexpr long kUploadMaxRedirects = 0;

// A transfer ends once it has received fewer than `floorBytes` within `window`: a peer that trickles
// must not hold a worker for hours.
struct StallRule {
    std::uint64_t floorBytes = 1024;
    std::chrono::milliseconds window = std::chrono::seconds(60);
};

// Applies a StallRule to one transfer. Fed with the running byte count at any moments (every read, or
// a stack's periodic progress call); says when a whole window passed below the floor.
class StallWatch {
  public:
    using Clock = std::chrono::steady_clock;

    StallWatch() : StallWatch(StallRule{}) {}
    explicit StallWatch(StallRule rule, Clock::time_point start = Clock::now())
        : rule_(rule), windowStart_(start) {}

    // `received`: bytes of the transfer so far (never decreasing).
    bool stalled(std::uint64_t received, Clock::time_point now = Clock::now());
    const StallRule& rule() const { return rule_; }

  private:
    StallRule rule_;
    Clock::time_point windowStart_;
    std::uint64_t windowBytes_ = 0;
};

// A download that failed writing a local file (disk full, read-only, I/O error, ...) gives this error
// code with errno as its detail: no other method or mirror can help, so the download stops at once.
inline constexpr int kLocalWriteError = -60;

// The failure reason "<error>_<detail>" of a download.
std::string failureReason(int error, int detail);
// Whether a failure reason names a local write failure ("-60_<errno>").
bool isLocalWriteFailure(const std::string& reason);

}  // namespace utility::transfer
