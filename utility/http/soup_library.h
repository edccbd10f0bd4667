#pragma once
// libsoup, opened on the first request over the platform stack rather than by the loader at the
// program's start. Every call into libsoup goes through this table; the types come from libsoup's own
// header, so the compiler still checks each call.

#include <libsoup/soup.h>

#include "utility/shared_library.h"

namespace utility {

struct SoupLibrary {
    decltype(&soup_session_new_with_options) session_new_with_options;
    decltype(&soup_session_remove_feature_by_type) session_remove_feature_by_type;
    decltype(&soup_session_send) session_send;
    decltype(&soup_session_abort) session_abort;
    decltype(&soup_session_error_quark) session_error_quark;
    decltype(&soup_content_decoder_get_type) content_decoder_get_type;
    decltype(&soup_message_new_from_uri) message_new_from_uri;
    decltype(&soup_message_add_flags) message_add_flags;
    decltype(&soup_message_get_status) message_get_status;
    decltype(&soup_message_get_request_headers) message_get_request_headers;
    decltype(&soup_message_get_response_headers) message_get_response_headers;
    decltype(&soup_message_headers_append) message_headers_append;
    decltype(&soup_message_headers_get_one) message_headers_get_one;
    decltype(&soup_message_headers_get_encoding) message_headers_get_encoding;
    decltype(&soup_message_headers_get_content_length) message_headers_get_content_length;
};

// libsoup, opened by the first load() (once, whichever thread comes first); a failure is logged once
// and every load() is false from then on.
LibraryTable<SoupLibrary>& soupLibrary();

// The table, for code that holds an object libsoup made (so load() has succeeded).
inline const SoupLibrary& libsoup() {
    return soupLibrary().table();
}

}  // namespace utility
