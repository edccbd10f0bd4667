#pragma once
// One HTTP GET over the desktop's own HTTP stack (libsoup): the system proxy configuration, TLS with the
// system's CA store, the body streamed in 32 KiB chunks into a sink. Blocking: runs on the caller's
// worker thread; a GCancellable handed in ends a blocked transfer from another thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "utility/transfer/transfer_rules.h"

typedef struct _GCancellable GCancellable;
typedef struct _GError GError;

namespace utility {

class PlatformExchange;

class CHttpClient {
  public:
    // Receives the response of `sendRequest`, on the thread that runs it.
    class IHttpClientSink {
      public:
        // A step failed: `code` names it (ErrorStep), `detail` is the GError code.
        virtual void onHttpError(int code, int detail) = 0;
        // `contentLength` is -1 when the response has none; false aborts.
        virtual bool onHttpRecvHeader(int64_t contentLength, int status) = 0;
        // One chunk of the body; false aborts.
        virtual bool onHttpRecvData(const char* data, size_t length) = 0;
        // The body has been read completely.
        virtual void onHttpFinish() = 0;

      protected:
        ~IHttpClientSink() = default;
    };

    // The system's step numbers; step 0, opening the session, cannot fail here.
    enum ErrorStep {
        kErrorUrlCrack = 1,
        kErrorConnect = 2,
        kErrorRequest = 6,
        kErrorStatusQuery = 7,
    };

    static constexpr unsigned kDefaultTimeoutSeconds = 15;
    static constexpr size_t kReadChunkBytes = 32768;

    // `timeoutSeconds` bounds every wait on the socket: connecting, the reply, each read of the body.
    explicit CHttpClient(unsigned timeoutSeconds = kDefaultTimeoutSeconds);
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Checks the URL (http or https, with a host). Failures go to the sink.
    bool openUrl(const std::string& url, IHttpClientSink* sink);
    // GETs the opened URL into the sink; true only when the whole body has been delivered. A cancelled
    // `cancellable` makes a blocked connect or read fail at once.
    bool sendRequest(GCancellable* cancellable = nullptr);
    // Drops the exchange and the URL; `openUrl` may follow.
    void close();

    bool isSecure() const { return secure_; }
    // A body that brings less than the rule's floor within its window fails.
    void setStallRule(const transfer::StallRule& rule) { stallRule_ = rule; }

  private:
    // The answer after its last redirect: header to the sink, then the body.
    bool receive(GCancellable* cancellable);
    // One read of the body: a count, 0 at the end, -1 on failure (with the error when it was a read's).
    using BodyRead = std::function<long(char* buffer, size_t size, GError** error)>;
    // Feeds the sink from `read` and checks the announced length.
    bool readBody(const BodyRead& read, int64_t contentLength);

    unsigned timeoutSeconds_;
    transfer::StallRule stallRule_;
    std::string url_;
    std::unique_ptr<PlatformExchange> exchange_;
    bool secure_ = false;
    IHttpClientSink* sink_ = nullptr;
};

}  // namespace utility
