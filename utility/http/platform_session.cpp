#include "utility/http/platform_session.h"

#include <libsoup/soup.h>

#include "utility/transfer/transfer_rules.h"

namespace utility {

SoupSession* newPlatformSession(unsigned timeoutSeconds) {
    SoupSession* session =
        soup_session_new_with_options("timeout", timeoutSeconds, "idle-timeout", timeoutSeconds, nullptr);
    soup_session_remove_feature_by_type(session, SOUP_TYPE_CONTENT_DECODER);
    return session;
}

SoupMessage* newPlatformGet(GUri* uri, HeaderBlock block) {
    SoupMessage* message = soup_message_new_from_uri("GET", uri);
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    block["User-Agent"] = transfer::kUserAgent;
    for (const auto& [name, value] : block)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    // Never a copy kept by a cache or proxy on the way.
    soup_message_headers_append(headers, "Accept", "*/*");
    soup_message_headers_append(headers, "Pragma", "no-cache");
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    return message;
}

}  // namespace utility
