#pragma once
// MRCurlDownloader: one-shot HTTP(S) requests over libcurl's easy interface. Each call makes one
// transfer on a fresh handle on the calling thread, logs its outcome and returns whether it worked.
// Nothing is kept between calls, so several threads may use one object at once.
//
// Every transfer, and every redirect it follows, stays on http and https, and never steps down from
// https to http; only a 2xx answer succeeds; a transfer that receives less than the stall rule's floor
// within its window ends. A set `cancel` flag ends a transfer within about 100 ms.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utility/transfer/transfer_rules.h"

// Download progress: percent (0-99, never 100), bytes received so far, total bytes.
using CurlProgress = std::function<void(int percent, double received, double total)>;

// What a caller of postRequest may add on top of the connect time-out: a total time-out (0 = none) and
// a flag that aborts the transfer once it is set.
struct CurlPostLimits {
    long timeoutMs = 0;
    const std::atomic<bool>* cancel = nullptr;
};

class MRCurlDownloader {
  public:
    // Bodies read into memory are documents; anything larger is refused rather than buffered.
    static constexpr std::size_t kDefaultMemoryLimit = 1024 * 1024;

    explicit MRCurlDownloader(std::size_t memoryLimit = kDefaultMemoryLimit) : memoryLimit_(memoryLimit) {}

    void setStallRule(const utility::transfer::StallRule& rule) { stallRule_ = rule; }

    // GET into `out` (unchanged on failure).
    bool downloadMemory(const std::string& url, const std::vector<std::string>& headers, std::string& out,
                        const std::atomic<bool>* cancel = nullptr);
    // POST the UTF-8 `body` as JSON; `headers` follow the fixed content-type line. Succeeds like
    // downloadMemory; an answer with another status than 2xx fails with its body in `out`, for the log.
    bool postRequest(const std::string& body, const std::string& url, const std::vector<std::string>& headers,
                     std::string& out, const CurlPostLimits& limits = {});
    // GET into the file at `path` (created or truncated; a partial file stays on failure), with
    // progress at most about once a second. An answer of more than `maxBytes` fails; an error page is
    // never written to the file.
    bool downloadFile(const std::string& path, const std::string& url, const CurlProgress& progress,
                      std::uint64_t maxBytes, const std::atomic<bool>* cancel = nullptr);
    // Uploads the file at `path` as the request body; succeeds only on status 200.
    bool uploadFile(const std::string& path, const std::string& url, const std::string& contentType);

  private:
    static std::size_t WriteMemoryCallback(char* data, std::size_t size, std::size_t count, void* sink);
    static std::size_t WriteMemoryCallbackPost(char* data, std::size_t size, std::size_t count, void* sink);

    std::size_t memoryLimit_;
    utility::transfer::StallRule stallRule_;
};
