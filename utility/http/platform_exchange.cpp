/*
 * Sends a GET through libsoup on a private main context and follows redirects itself. send builds
 * a session, and for each hop sendOnce sends the message under a ConnectDeadline and records
 * whether a socket connected. A redirect status with a Location either stops at maxRedirects_ or
 * resolves the next target through redirectTarget, dropping the previous message, body and
 * connections. The last message and body stay as members for the caller, and abort, read and the
 * destructor all switch to the private context first.
 */
#include "utility/http/platform_exchange.h"

#include "utility/http/soup_library.h"

#include "base/tasks/thread_default_context.h"
#include "utility/http/connect_deadline.h"
#include "utility/http/redirect_rule.h"
#include "utility/transfer/transfer_rules.h"

namespace utility {
namespace {

void onNetworkEvent(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer connected) {
    // Marks the TCP connect, which comes before any proxy or TLS step; the flag becomes
    // failure.connected.
    if (event == G_SOCKET_CLIENT_CONNECTED)
        *static_cast<bool*>(connected) = true;
}

}  // namespace

bool isHttpUrl(const std::string& url, int& errorCode) {
    GError* error = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error);
    if (!uri) {
        errorCode = error->code;
        g_error_free(error);
        return false;
    }
    const std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    // The scheme is checked first, so a URL with both faults reports the scheme; a host that is
    // missing or empty is the second fault.
    errorCode = scheme != "http" && scheme != "https" ? G_URI_ERROR_BAD_SCHEME
                : (!host || !*host)                   ? G_URI_ERROR_BAD_HOST
                                                      : 0;
    g_uri_unref(uri);
    return errorCode == 0;
}

PlatformExchange::PlatformExchange(unsigned timeoutSeconds, long maxRedirects, const char* tag)
    : timeoutSeconds_(timeoutSeconds),
      maxRedirects_(maxRedirects),
      tag_(tag),
      context_(g_main_context_new()) {}

PlatformExchange::~PlatformExchange() {
    {
        // Body, then message, then session are released inside the private context, and the
        // context itself only after that scope ends.
        base::ThreadDefaultContext inContext(context_);
        if (body_)
            g_object_unref(body_);
        if (message_)
            g_object_unref(message_);
        if (session_) {
            libsoup().session_abort(session_);
            g_object_unref(session_);
        }
    }
    g_main_context_unref(context_);
}

void PlatformExchange::abort() {
    base::ThreadDefaultContext inContext(context_);
    if (session_)
        libsoup().session_abort(session_);
}

bool PlatformExchange::send(const std::string& url, const HeaderBlock& headers, GCancellable* cancellable,
                            PlatformSendFailure& failure) {
    if (!soupLibrary().load()) {
        // Without the run-time library the failure counts as not connected.
        failure = {PlatformSendFailure::Kind::kSend, G_IO_ERROR_FAILED, false, false, "libsoup not loaded"};
        return false;
    }
    base::ThreadDefaultContext inContext(context_);
    session_ = newPlatformSession(timeoutSeconds_);
    GUri* target = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (!target) {
        failure = {PlatformSendFailure::Kind::kSend, G_URI_ERROR_FAILED, false, false, ""};
        return false;
    }
    for (long hops = 0;; ++hops) {
        if (!sendOnce(target, headers, cancellable, failure)) {
            g_uri_unref(target);
            return false;
        }
        const char* location =
            libsoup().message_headers_get_one(libsoup().message_get_response_headers(message_), "Location");
        // A redirect status without a Location is returned as the final answer, like any other
        // status.
        if (!isRedirectStatus(libsoup().message_get_status(message_)) || !location) {
            g_uri_unref(target);
            return true;
        }
        GUri* next = nullptr;
        // hops counts the redirects already followed. Example: with maxRedirects_ 3, the fourth
        // redirect answer arrives at hops 3 and fails.
        if (hops == maxRedirects_) {
            failure.kind = PlatformSendFailure::Kind::kTooManyRedirects;
            failure.code = SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS;
        } else {
            next = redirectTarget(target, location, tag_);
            // Kind and code are set ahead of time and matter only when next comes back null.
            failure.kind = PlatformSendFailure::Kind::kRedirectRefused;
            failure.code = SOUP_SESSION_ERROR_REDIRECT_BAD_URI;
        }
        g_clear_object(&body_);
        g_clear_object(&message_);
        // The redirect's unread body is not drained, so its connections are aborted before the
        // next hop.
        libsoup().session_abort(session_);
        g_uri_unref(target);
        target = next;
        if (!target)
            return false;
    }
}

bool PlatformExchange::sendOnce(GUri* target, const HeaderBlock& headers, GCancellable* cancellable,
                                PlatformSendFailure& failure) {
    message_ = newPlatformGet(target, headers);
    bool connected = false;
    // The flag lives in this frame, and its handler is disconnected right after the send.
    g_signal_connect(message_, "network-event", G_CALLBACK(onNetworkEvent), &connected);
    GError* error = nullptr;
    bool timedOut = false;
    {
        // The deadline's scope ends right after the send, so its watcher stops once the headers
        // have arrived or the send has failed.
        ConnectDeadline deadline(message_, cancellable, transfer::kConnectTimeout);
        body_ = libsoup().session_send(session_, message_, deadline.cancellable(), &error);
        timedOut = deadline.expired();
    }
    g_signal_handlers_disconnect_by_data(message_, &connected);
    if (!body_) {
        failure = {
            PlatformSendFailure::Kind::kSend, timedOut ? G_IO_ERROR_TIMED_OUT : error->code, connected,
            error->domain == libsoup().session_error_quark() && error->code == SOUP_SESSION_ERROR_PARSING,
            error->message};
        g_error_free(error);
        return false;
    }
    // On success only connected is updated; kind and code keep whatever the caller set.
    failure.connected = connected;
    return true;
}

int PlatformExchange::status() const {
    return message_ ? static_cast<int>(libsoup().message_get_status(message_)) : 0;
}

std::int64_t PlatformExchange::contentLength() const {
    // Needs message_ from a successful send; unlike status(), this method does not check for null.
    SoupMessageHeaders* headers = libsoup().message_get_response_headers(message_);
    if (libsoup().message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH)
        return -1;
    return libsoup().message_headers_get_content_length(headers);
}

std::string PlatformExchange::header(const char* name) const {
    const char* value =
        libsoup().message_headers_get_one(libsoup().message_get_response_headers(message_), name);
    return value ? value : "";
}

long PlatformExchange::read(char* buffer, GCancellable* cancellable, int& errorCode, std::string& errorText) {
    base::ThreadDefaultContext inContext(context_);
    GError* error = nullptr;
    // The buffer must hold at least kReadBytes.
    const gssize count = g_input_stream_read(body_, buffer, kReadBytes, cancellable, &error);
    if (count < 0) {
        errorCode = error->code;
        errorText = error->message;
        g_error_free(error);
        return -1;
    }
    return static_cast<long>(count);
}

}  // namespace utility
