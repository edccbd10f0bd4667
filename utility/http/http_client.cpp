#include "utility/http/http_client.h"

#include <libsoup/soup.h>

#include <memory>

#include "base/log/log.h"
#include "base/tasks/thread_default_context.h"
#include "utility/http/chunked_body.h"
#include "utility/http/connect_deadline.h"
#include "utility/http/platform_session.h"
#include "utility/http/redirect_rule.h"

namespace utility {
namespace {

// The request's log lines keep the tag of the one operation they belong to.
constexpr const char* kSendTag = "utility::CHttpClient::sendRequest";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

void onNetworkEvent(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer connected) {
    if (event == G_SOCKET_CLIENT_CONNECTED)
        *static_cast<bool*>(connected) = true;
}

// Which step a failed send belongs to: no connection yet, an unreadable status line, or the exchange.
int failedStep(const GError* error, bool connected) {
    if (!connected)
        return CHttpClient::kErrorConnect;
    if (error->domain == SOUP_SESSION_ERROR && error->code == SOUP_SESSION_ERROR_PARSING)
        return CHttpClient::kErrorStatusQuery;
    return CHttpClient::kErrorRequest;
}

struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

// The body's framing as announced; a length that is negative (or not a number, which the stack refuses
// itself) makes the answer unreadable rather than empty.
bool readFraming(SoupMessage* message, SoupEncoding& encoding, int64_t& contentLength) {
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    encoding = soup_message_headers_get_encoding(headers);
    contentLength = -1;
    if (encoding != SOUP_ENCODING_CONTENT_LENGTH)
        return true;
    contentLength = soup_message_headers_get_content_length(headers);
    return contentLength >= 0;
}

// The connection's own bytes under the stack's chunked decoder: client stream, body stream, connection.
GInputStream* connectionStream(GInputStream* body) {
    if (!G_IS_FILTER_INPUT_STREAM(body))
        return nullptr;
    GInputStream* decoder = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(body));
    if (!decoder || std::string(G_OBJECT_TYPE_NAME(decoder)) != "SoupBodyInputStream")
        return nullptr;
    return g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(decoder));
}

SoupMessage* newRequest(GUri* uri) {
    return newPlatformGet(uri, {{"Content-Type", "application/x-www-form-urlencoded"}});
}

}  // namespace

CHttpClient::CHttpClient(unsigned timeoutSeconds)
    : timeoutSeconds_(timeoutSeconds), context_(g_main_context_new()) {}

CHttpClient::~CHttpClient() {
    close();
    g_main_context_unref(context_);
}

void CHttpClient::close() {
    if (session_) {
        base::ThreadDefaultContext inContext(context_);
        soup_session_abort(session_);
        g_object_unref(session_);
        session_ = nullptr;
    }
    if (uri_) {
        g_uri_unref(uri_);
        uri_ = nullptr;
    }
    secure_ = false;
}

bool CHttpClient::openUrl(const std::string& url, IHttpClientSink* sink) {
    close();
    sink_ = sink;
    base::ThreadDefaultContext inContext(context_);
    session_ = newPlatformSession(timeoutSeconds_);

    GError* parseError = nullptr;
    uri_ = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &parseError);
    GErrorPtr error(parseError);
    int detail = error ? error->code : 0;
    if (uri_) {
        const std::string scheme = g_uri_get_scheme(uri_);
        const char* host = g_uri_get_host(uri_);
        if (scheme != "http" && scheme != "https")
            detail = G_URI_ERROR_BAD_SCHEME;
        else if (!host || !*host)
            detail = G_URI_ERROR_BAD_HOST;
        secure_ = scheme == "https";
    }
    if (!uri_ || detail != 0) {
        sink_->onHttpError(kErrorUrlCrack, detail);
        close();
        return false;
    }
    return true;
}

bool CHttpClient::sendRequest(GCancellable* cancellable) {
    if (!session_ || !uri_)
        return false;
    GUriPtr target(g_uri_ref(uri_));
    for (long hops = 0;; ++hops) {
        GObjectPtr<SoupMessage> message(newRequest(target.get()));
        bool connected = false;
        g_signal_connect(message.get(), "network-event", G_CALLBACK(onNetworkEvent), &connected);
        GError* sendError = nullptr;
        bool timedOut = false;
        GObjectPtr<GInputStream> body;
        {
            ConnectDeadline deadline(message.get(), cancellable, transfer::kConnectTimeout);
            body.reset(soup_session_send(session_, message.get(), deadline.cancellable(), &sendError));
            timedOut = deadline.expired();
        }
        GErrorPtr error(sendError);
        g_signal_handlers_disconnect_by_data(message.get(), &connected);
        if (!body) {
            const int step = failedStep(error.get(), connected);
            const int detail = timedOut ? G_IO_ERROR_TIMED_OUT : error->code;
            LOGP("request failed! step = %d, error = %d (%s).", step, detail, error->message);
            sink_->onHttpError(step, detail);
            return false;
        }
        const unsigned status = soup_message_get_status(message.get());
        const char* location =
            soup_message_headers_get_one(soup_message_get_response_headers(message.get()), "Location");
        if (!isRedirectStatus(status) || !location)
            return receive(message.get(), body.get(), cancellable);
        // Redirects are followed here, hop by hop, so that each hop's scheme is checked.
        soup_session_abort(session_);
        if (hops == transfer::kPlatformMaxRedirects) {
            LOGP("request failed! too many redirects.");
            sink_->onHttpError(kErrorRequest, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS);
            return false;
        }
        GUri* next = redirectTarget(target.get(), location, kSendTag);
        if (!next) {
            sink_->onHttpError(kErrorRequest, SOUP_SESSION_ERROR_REDIRECT_BAD_URI);
            return false;
        }
        target.reset(next);
    }
}

bool CHttpClient::receive(SoupMessage* message, GInputStream* body, GCancellable* cancellable) {
    SoupEncoding encoding = SOUP_ENCODING_NONE;
    int64_t contentLength = -1;
    if (!readFraming(message, encoding, contentLength)) {
        LOGT(kSendTag, "request failed! bad content length %lld.", static_cast<long long>(contentLength));
        soup_session_abort(session_);
        sink_->onHttpError(kErrorRequest, SOUP_SESSION_ERROR_ENCODING);
        return false;
    }
    bool complete =
        sink_->onHttpRecvHeader(contentLength, static_cast<int>(soup_message_get_status(message)));
    if (complete) {
        LOGT(kSendTag, "total %lld", static_cast<long long>(contentLength));
        if (encoding == SOUP_ENCODING_CHUNKED) {
            GInputStream* raw = connectionStream(body);
            if (!raw)
                LOGT(kSendTag, "no connection stream for a chunked body!");
            ChunkedBodyReader chunked(raw, cancellable);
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
        soup_session_abort(session_);
    return complete;
}

bool CHttpClient::readBody(const BodyRead& read, int64_t contentLength) {
    const auto buffer = std::make_unique<char[]>(kReadChunkBytes);
    int64_t received = 0;
    transfer::StallWatch stall(stallRule_);
    for (;;) {
        if (stall.stalled(static_cast<uint64_t>(received))) {
            LOGT(kSendTag, "less than %llu bytes in %lld ms, ended!",
                 static_cast<unsigned long long>(stallRule_.floorBytes),
                 static_cast<long long>(stallRule_.window.count()));
            return false;
        }
        GError* readError = nullptr;
        const long count = read(buffer.get(), kReadChunkBytes, &readError);
        GErrorPtr error(readError);
        if (count < 0) {
            if (error)
                LOGP("read failed! error = %d (%s).", error->code, error->message);
            return false;
        }
        if (count == 0)
            break;
        received += count;
        if (!sink_->onHttpRecvData(buffer.get(), static_cast<size_t>(count)))
            return false;
    }
    // A connection closed before the announced length is a failed transfer, not a short file.
    if (contentLength >= 0 && received != contentLength) {
        LOGP("body ended early! received = %lld, total = %lld.", static_cast<long long>(received),
             static_cast<long long>(contentLength));
        return false;
    }
    sink_->onHttpFinish();
    return true;
}

}  // namespace utility
