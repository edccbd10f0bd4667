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

SoupMessage* newPlatformGet(GUri* uri) {
    SoupMessage* message = soup_message_new_from_uri("GET", uri);
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    soup_message_headers_append(soup_message_get_request_headers(message), "User-Agent",
                                transfer::kUserAgent);
    return message;
}

}  // namespace utility
