/*
 * Builds the sessions and GET requests that every platform-stack client uses. Every libsoup call
 * goes through the libsoup() table, so soupLibrary() must have loaded before either function runs.
 */
#include "utility/http/platform_session.h"

#include "utility/http/soup_library.h"

#include "utility/transfer/transfer_rules.h"

namespace utility {

SoupSession* newPlatformSession(unsigned timeoutSeconds) {
    SoupSession* session = libsoup().session_new_with_options("timeout", timeoutSeconds, "idle-timeout",
                                                              timeoutSeconds, nullptr);
    // Without the content decoder, bodies arrive as the server sent them, so a byte range asked of
    // the server counts bytes of the file itself.
    libsoup().session_remove_feature_by_type(session, libsoup().content_decoder_get_type());
    return session;
}

SoupMessage* newPlatformGet(GUri* uri, HeaderBlock block) {
    SoupMessage* message = libsoup().message_new_from_uri("GET", uri);
    libsoup().message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = libsoup().message_get_request_headers(message);
    // This is set after the caller's block arrives, so a User-Agent the caller put in the block is
    // replaced. Being a map, the block goes out ordered by name.
    block["User-Agent"] = transfer::kUserAgent;
    for (const auto& [name, value] : block)
        libsoup().message_headers_append(headers, name.c_str(), value.c_str());
    // Never a copy kept by a cache or proxy on the way.
    libsoup().message_headers_append(headers, "Accept", "*/*");
    libsoup().message_headers_append(headers, "Pragma", "no-cache");
    libsoup().message_headers_append(headers, "Cache-Control", "no-cache");
    return message;
}

}  // namespace utility
