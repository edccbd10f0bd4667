#pragma once
// GET into memory or into a file over CHttpClient, with a cancel switch another thread may pull.
// Transfers run one after the other on the caller's thread.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "utility/http/http_client.h"

namespace utility {

class CHttpDownloader {
  public:
    // Follows a file download; false aborts it.
    class IHttpDownloadSink {
      public:
        virtual bool onDownloadProgress(const char* data, size_t length, int64_t received, int64_t total) = 0;

      protected:
        ~IHttpDownloadSink() = default;
    };

    // The documents fetched into memory are small; anything larger is refused, not buffered.
    static constexpr size_t kDefaultMaxMemoryBody = 1024 * 1024;

    explicit CHttpDownloader(unsigned timeoutSeconds = CHttpClient::kDefaultTimeoutSeconds,
                             size_t maxMemoryBody = kDefaultMaxMemoryBody);
    ~CHttpDownloader();
    CHttpDownloader(const CHttpDownloader&) = delete;
    CHttpDownloader& operator=(const CHttpDownloader&) = delete;

    // On success `out` holds the body as received; on failure it is empty.
    bool download2mem(std::string& out, const std::string& url);
    // Writes the body to `path` (created or truncated once a 2xx status has arrived); a failure after
    // that leaves the partial file. An answer of more than `maxBytes` fails. `progressSink` may be null.
    bool download2file(const std::string& url, const std::string& path, std::uint64_t maxBytes,
                       IHttpDownloadSink* progressSink = nullptr);
    void setStallRule(const transfer::StallRule& rule) { client_.setStallRule(rule); }
    // Any thread: the running transfer fails at once, even inside a blocked read. The next transfer
    // starts with the switch cleared.
    void cancel();
    // Any thread, at shutdown: cancels the running transfer and fails every later one at once.
    void shutdown();

  private:
    bool transfer(const std::string& url, CHttpClient::IHttpClientSink& sink);

    CHttpClient client_;
    GCancellable* cancellable_;
    size_t maxMemoryBody_;
    // Orders the reset of the switch at the start of a transfer against shutdown.
    std::mutex mutex_;
    bool shutDown_ = false;
};

}  // namespace utility
