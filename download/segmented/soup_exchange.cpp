/*
 * Runs one GET over libsoup, making the exchange's own main context the thread's default around
 * every step that touches the session or body stream, so all three objects belong to that context.
 * send must come first: it builds a new session with timeouts and no content decoder, appends the
 * given headers, notes through the message's network-event signal whether a connection was made,
 * and keeps the body stream. status, contentLength and header then read the answer, and read pulls
 * the body in chunks of at most kReadBytes. isHttpUrl is a separate check of a URL's scheme and
 * host.
 */
#include "download/segmented/soup_exchange.h"

#include <libsoup/soup.h>

#include "base/tasks/thread_default_context.h"

namespace download {
namespace {

// Only the connected event flips the caller's flag; every other socket-client event leaves it
// unchanged.
void onNetworkEvent(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer connected) {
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
    errorCode = scheme != "http" && scheme != "https" ? G_URI_ERROR_BAD_SCHEME
                : (!host || !*host)                   ? G_URI_ERROR_BAD_HOST
                                                      : 0;
    g_uri_unref(uri);
    return errorCode == 0;
}

SoupExchange::SoupExchange() : context_(g_main_context_new()) {}

SoupExchange::~SoupExchange() {
    {
        // The objects are released inside their own context, and the context is dropped only after
        // them.
        base::ThreadDefaultContext inContext(context_);
        if (body_)
            g_object_unref(body_);
        if (message_)
            g_object_unref(message_);
        if (session_) {
            // Aborting before the unref closes any connection whose body was not read to its end.
            soup_session_abort(session_);
            g_object_unref(session_);
        }
    }
    g_main_context_unref(context_);
}

bool SoupExchange::send(const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        GCancellable* cancellable, int& errorCode, bool& connected) {
    base::ThreadDefaultContext inContext(context_);
    session_ =
        soup_session_new_with_options("timeout", kTimeoutSeconds, "idle-timeout", kTimeoutSeconds, nullptr);
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_CONTENT_DECODER);
    message_ = soup_message_new("GET", url.c_str());
    // libsoup returns no message for a URL it cannot parse; `connected` is not written on this
    // path.
    if (!message_) {
        errorCode = G_URI_ERROR_FAILED;
        return false;
    }
    SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message_);
    for (const auto& [name, value] : headers)
        soup_message_headers_append(requestHeaders, name.c_str(), value.c_str());
    connected = false;
    // The handler writes through a pointer to the caller's variable.
    g_signal_connect(message_, "network-event", G_CALLBACK(onNetworkEvent), &connected);
    GError* error = nullptr;
    body_ = soup_session_send(session_, message_, cancellable, &error);
    // Disconnected right after the send because message_ outlives this call, while `connected` may
    // not.
    g_signal_handlers_disconnect_by_data(message_, &connected);
    // On failure message_ is kept, so status() can still report what the server answered.
    if (!body_) {
        errorCode = error->code;
        g_error_free(error);
        return false;
    }
    return true;
}

int SoupExchange::status() const {
    return message_ ? static_cast<int>(soup_message_get_status(message_)) : 0;
}

std::int64_t SoupExchange::contentLength() const {
    SoupMessageHeaders* headers = soup_message_get_response_headers(message_);
    // Chunked answers, or answers that end when the connection closes, have no length to report.
    if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH)
        return -1;
    return soup_message_headers_get_content_length(headers);
}

std::string SoupExchange::header(const char* name) const {
    const char* value = soup_message_headers_get_one(soup_message_get_response_headers(message_), name);
    return value ? value : "";
}

long SoupExchange::read(char* buffer, GCancellable* cancellable, int& errorCode, std::string& errorText) {
    base::ThreadDefaultContext inContext(context_);
    GError* error = nullptr;
    // Returns 0 at the end of the body; body_ must come from a successful send.
    const gssize count = g_input_stream_read(body_, buffer, kReadBytes, cancellable, &error);
    if (count < 0) {
        errorCode = error->code;
        errorText = error->message;
        g_error_free(error);
        return -1;
    }
    return static_cast<long>(count);
}

}  // namespace download
