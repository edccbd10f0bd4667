/*
 * Runs one GET through a PlatformExchange and feeds the answer to the sink. openUrl checks and
 * stores the URL and the sink. sendRequest sends the request and maps send failures to step codes.
 * receive checks the announced framing, passes the header to the sink, then reads the body.
 * Chunked bodies are read with ChunkedBodyReader from the connection stream under the stack's
 * decoder, and other bodies from the stack's body stream. Both kinds of body go through readBody,
 * which applies the stall rule and the length check.
 */
#include "utility/http/http_client.h"

#include "utility/http/soup_library.h"

#include <memory>

#include "base/log/log.h"
#include "utility/http/chunked_body.h"
#include "utility/http/platform_exchange.h"

namespace utility {
namespace {

// The request's log lines keep the tag of the one operation they belong to.
constexpr const char* kSendTag = "utility::CHttpClient::sendRequest";

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Which step a failed send belongs to: no connection yet, an unreadable status line, or the exchange.
int failedStep(const PlatformSendFailure& failure) {
    // A failure with no connection counts as a connect failure even when the status line was also
    // flagged unreadable.
    if (!failure.connected)
        return CHttpClient::kErrorConnect;
    if (failure.unreadableStatus)
        return CHttpClient::kErrorStatusQuery;
    return CHttpClient::kErrorRequest;
}

// The body's framing as announced; a length that is negative (or not a number, which the stack refuses
// itself) makes the answer unreadable rather than empty.
bool readFraming(SoupMessage* message, SoupEncoding& encoding, int64_t& contentLength) {
    SoupMessageHeaders* headers = libsoup().message_get_response_headers(message);
    encoding = libsoup().message_headers_get_encoding(headers);
    contentLength = -1;
    // Chunked and other length-free encodings keep -1 and count as readable.
    if (encoding != SOUP_ENCODING_CONTENT_LENGTH)
        return true;
    contentLength = libsoup().message_headers_get_content_length(headers);
    return contentLength >= 0;
}

// The connection's own bytes under the stack's chunked decoder: client stream, body stream, connection.
GInputStream* connectionStream(GInputStream* body) {
    // Only this exact layout is accepted: a filter stream over a SoupBodyInputStream over the
    // connection. Anything else yields null, and the chunked body then fails.
    if (!G_IS_FILTER_INPUT_STREAM(body))
        return nullptr;
    GInputStream* decoder = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(body));
    if (!decoder || std::string(G_OBJECT_TYPE_NAME(decoder)) != "SoupBodyInputStream")
        return nullptr;
    return g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(decoder));
}

}  // namespace

CHttpClient::CHttpClient(unsigned timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

CHttpClient::~CHttpClient() = default;

void CHttpClient::close() {
    // The exchange's destructor aborts and frees its session and message.
    exchange_.reset();
    url_.clear();
    secure_ = false;
}

bool CHttpClient::openUrl(const std::string& url, IHttpClientSink* sink) {
    close();
    sink_ = sink;
    int detail = 0;
    if (!isHttpUrl(url, detail)) {
        sink_->onHttpError(kErrorUrlCrack, detail);
        return false;
    }
    url_ = url;
    secure_ = g_ascii_strncasecmp(url.c_str(), "https:", 6) == 0;
    return true;
}

bool CHttpClient::sendRequest(GCancellable* cancellable) {
    // Without a URL from a successful openUrl, nothing is sent and the sink is not called.
    if (url_.empty())
        return false;
    // Each send gets a fresh exchange; any previous one is destroyed here.
    exchange_ =
        std::make_unique<PlatformExchange>(timeoutSeconds_, transfer::kPlatformMaxRedirects, kSendTag);
    PlatformSendFailure failure;
    if (exchange_->send(url_, {{"Content-Type", "application/x-www-form-urlencoded"}}, cancellable, failure))
        return receive(cancellable);
    switch (failure.kind) {
        case PlatformSendFailure::Kind::kSend:
            LOGT(kSendTag, "request failed! step = %d, error = %d (%s).", failedStep(failure), failure.code,
                 failure.text.c_str());
            sink_->onHttpError(failedStep(failure), failure.code);
            break;
        case PlatformSendFailure::Kind::kTooManyRedirects:
            LOGT(kSendTag, "request failed! too many redirects.");
            sink_->onHttpError(kErrorRequest, failure.code);
            break;
        // Both redirect failures reach the sink as kErrorRequest, with the session error code as
        // the detail.
        case PlatformSendFailure::Kind::kRedirectRefused:
            sink_->onHttpError(kErrorRequest, failure.code);
            break;
    }
    return false;
}

bool CHttpClient::receive(GCancellable* cancellable) {
    SoupMessage* message = exchange_->message();
    GInputStream* body = exchange_->body();
    SoupEncoding encoding = SOUP_ENCODING_NONE;
    int64_t contentLength = -1;
    if (!readFraming(message, encoding, contentLength)) {
        LOGT(kSendTag, "request failed! bad content length %lld.", static_cast<long long>(contentLength));
        exchange_->abort();
        sink_->onHttpError(kErrorRequest, SOUP_SESSION_ERROR_ENCODING);
        return false;
    }
    // The sink sees the status before any body byte and may refuse it; a refusal skips the body,
    // and the exchange is aborted below.
    bool complete =
        sink_->onHttpRecvHeader(contentLength, static_cast<int>(libsoup().message_get_status(message)));
    if (complete) {
        LOGT(kSendTag, "total %lld", static_cast<long long>(contentLength));
        if (encoding == SOUP_ENCODING_CHUNKED) {
            GInputStream* raw = connectionStream(body);
            if (!raw)
                LOGT(kSendTag, "no connection stream for a chunked body!");
            ChunkedBodyReader chunked(raw, cancellable);
            // The reader is built even when raw is null, but the && keeps readBody from ever
            // calling it in that case.
            complete = raw && readBody([&](char* buffer, size_t size,
                                           GError** error) { return chunked.read(buffer, size, error); },
                                       contentLength);
        } else {
            complete = readBody(
                [&](char* buffer, size_t size, GError** error) -> long {
                    return g_input_stream_read(body, buffer, size, cancellable, error);
                },
                contentLength);
        }
    }
    // An unfinished body is not drained, and a chunked one was read beneath the stack, which cannot reuse
    // the connection after that: it is dropped.
    if (!complete || encoding == SOUP_ENCODING_CHUNKED)
        exchange_->abort();
    return complete;
}

bool CHttpClient::readBody(const BodyRead& read, int64_t contentLength) {
    const auto buffer = std::make_unique<char[]>(kReadChunkBytes);
    int64_t received = 0;
    transfer::StallWatch stall(stallRule_);
    for (;;) {
        // Checked before every read against the bytes received so far, so a read that blocks is
        // caught only by the socket time-out or a cancel.
        if (stall.stalled(static_cast<uint64_t>(received))) {
            LOGT(kSendTag, "less than %llu bytes in %lld ms, ended!",
                 static_cast<unsigned long long>(stallRule_.floorBytes),
                 static_cast<long long>(stallRule_.window.count()));
            return false;
        }
        GError* readError = nullptr;
        const long count = read(buffer.get(), kReadChunkBytes, &readError);
        GErrorPtr error(readError);
        // A negative count with no GError comes from a framing fault in the chunked reader, which
        // has already logged it.
        if (count < 0) {
            if (error)
                LOGP("read failed! error = %d (%s).", error->code, error->message);
            return false;
        }
        if (count == 0)
            break;
        received += count;
        // A false from the sink ends the transfer without onHttpFinish.
        if (!sink_->onHttpRecvData(buffer.get(), static_cast<size_t>(count)))
            return false;
    }
    // A connection closed before the announced length is a failed transfer, not a short file.
    if (contentLength >= 0 && received != contentLength) {
        // Example: a Content-Length of 1000 with 600 bytes received fails here; a length of -1
        // skips the check.
        LOGP("body ended early! received = %lld, total = %lld.", static_cast<long long>(received),
             static_cast<long long>(contentLength));
        return false;
    }
    sink_->onHttpFinish();
    return true;
}

}  // namespace utility
