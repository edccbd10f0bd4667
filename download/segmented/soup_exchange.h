#pragma once
// One GET over libsoup on the calling thread, in a main context of its own (a session belongs to the
// context it was made in), with every socket wait bounded and a cancellable that ends it from another
// thread. Bodies come as sent: no content decoding, so byte ranges mean bytes of the file.

#include <cstdint>
#include <map>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GInputStream GInputStream;
typedef struct _GMainContext GMainContext;
typedef struct _GUri GUri;
typedef struct _SoupMessage SoupMessage;
typedef struct _SoupSession SoupSession;

namespace download {

class SoupExchange {
  public:
    static constexpr std::size_t kReadBytes = 32768;

    // `timeoutSeconds` bounds every wait on the socket.
    explicit SoupExchange(unsigned timeoutSeconds);
    // Drops the connection when the body was not read to its end.
    ~SoupExchange();
    SoupExchange(const SoupExchange&) = delete;
    SoupExchange& operator=(const SoupExchange&) = delete;

    // Sends the GET with the header block `headers` (name to value) and the user agent line, and waits for
    // the answer's headers, following redirects by the redirect rule. False with the GError code in
    // `errorCode`; `connected` says whether a connection had been made.
    bool send(const std::string& url, const std::map<std::string, std::string>& headers,
              GCancellable* cancellable, int& errorCode, bool& connected);

    int status() const;
    // -1 when the answer has no Content-Length.
    std::int64_t contentLength() const;
    // Empty when absent.
    std::string header(const char* name) const;
    // Bytes read into `buffer` (at most kReadBytes), 0 at the end, -1 with `errorCode` on failure.
    long read(char* buffer, GCancellable* cancellable, int& errorCode, std::string& errorText);

  private:
    bool sendOnce(GUri* target, const std::map<std::string, std::string>& headers, GCancellable* cancellable,
                  int& errorCode, bool& connected);

    unsigned timeoutSeconds_;
    GMainContext* context_;
    SoupSession* session_ = nullptr;
    SoupMessage* message_ = nullptr;
    GInputStream* body_ = nullptr;
};

// True when `url` is an http or https URL with a host.
bool isHttpUrl(const std::string& url, int& errorCode);

}  // namespace download
