#pragma once
// One GET over the platform stack (libsoup) on the calling thread, in a main context of its own (a
// session belongs to the context it was made in), with every socket wait bounded and a cancellable that
// ends it from another thread. Redirects are followed here, hop by hop, so that the redirect rule checks
// each one: every client over the platform stack sends through this class. Bodies come as sent: no
// content decoding, so byte ranges mean bytes of the file.

#include <cstdint>
#include <string>

#include "utility/http/platform_session.h"

typedef struct _GCancellable GCancellable;
typedef struct _GInputStream GInputStream;
typedef struct _GMainContext GMainContext;
typedef struct _GUri GUri;
typedef struct _SoupMessage SoupMessage;
typedef struct _SoupSession SoupSession;

namespace utility {

// Why a send gave no answer to read.
struct PlatformSendFailure {
    enum class Kind { kSend, kTooManyRedirects, kRedirectRefused };
    Kind kind = Kind::kSend;
    // The GError code; G_IO_ERROR_TIMED_OUT when the connection was not up in time;
    // SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS or SOUP_SESSION_ERROR_REDIRECT_BAD_URI for the redirect rule.
    int code = 0;
    // Whether the last hop's connection had been made.
    bool connected = false;
    // The status line could not be read.
    bool unreadableStatus = false;
    std::string text;
};

class PlatformExchange {
  public:
    // A large file's body is read in bursts of up to this many bytes: a read and a write per 32 KiB cost
    // more CPU than the transfer itself.
    static constexpr std::size_t kReadBytes = 262144;

    // `timeoutSeconds` bounds every wait on the socket; `maxRedirects` hops are followed at most; a refused
    // redirect is logged under `tag`.
    PlatformExchange(unsigned timeoutSeconds, long maxRedirects, const char* tag);
    // Drops the connection when the body was not read to its end.
    ~PlatformExchange();
    PlatformExchange(const PlatformExchange&) = delete;
    PlatformExchange& operator=(const PlatformExchange&) = delete;

    // Sends the GET with the header block `headers` and waits for the answer's headers, following
    // redirects by the redirect rule. False with why in `failure`.
    bool send(const std::string& url, const HeaderBlock& headers, GCancellable* cancellable,
              PlatformSendFailure& failure);

    int status() const;
    // -1 when the answer has no Content-Length.
    std::int64_t contentLength() const;
    // Empty when absent.
    std::string header(const char* name) const;
    // Bytes read into `buffer` (at most kReadBytes), 0 at the end, -1 with `errorCode` on failure.
    long read(char* buffer, GCancellable* cancellable, int& errorCode, std::string& errorText);

    // The answer after its last redirect and its body, for a reader that needs the stack's own view.
    SoupMessage* message() const { return message_; }
    GInputStream* body() const { return body_; }
    // Drops the connection: a body not read to its end, or read beneath the stack, leaves it unusable.
    void abort();

  private:
    bool sendOnce(GUri* target, const HeaderBlock& headers, GCancellable* cancellable,
                  PlatformSendFailure& failure);

    unsigned timeoutSeconds_;
    long maxRedirects_;
    const char* tag_;
    GMainContext* context_;
    SoupSession* session_ = nullptr;
    SoupMessage* message_ = nullptr;
    GInputStream* body_ = nullptr;
};

// True when `url` is an http or https URL with a host; else false with the GUri error code.
bool isHttpUrl(const std::string& url, int& errorCode);

}  // namespace utility
