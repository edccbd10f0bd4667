/*
 * Resolves each libsoup function the platform stack uses from the shared library into one table of
 * pointers. The table is made on the first call to soupLibrary() and shared after that.
 */
#include "utility/http/soup_library.h"

#include "utility/shared_library.h"

namespace utility {
namespace {

// Binds in the struct's order. Because && stops at the first false, one absent symbol makes the
// whole bind false and leaves the later pointers unbound.
bool bindAll(SharedLibrary& library, SoupLibrary& table) {
    return library.bind("soup_session_new_with_options", table.session_new_with_options) &&
           library.bind("soup_session_remove_feature_by_type", table.session_remove_feature_by_type) &&
           library.bind("soup_session_send", table.session_send) &&
           library.bind("soup_session_abort", table.session_abort) &&
           library.bind("soup_session_error_quark", table.session_error_quark) &&
           library.bind("soup_content_decoder_get_type", table.content_decoder_get_type) &&
           library.bind("soup_message_new_from_uri", table.message_new_from_uri) &&
           library.bind("soup_message_add_flags", table.message_add_flags) &&
           library.bind("soup_message_get_status", table.message_get_status) &&
           library.bind("soup_message_get_request_headers", table.message_get_request_headers) &&
           library.bind("soup_message_get_response_headers", table.message_get_response_headers) &&
           library.bind("soup_message_headers_append", table.message_headers_append) &&
           library.bind("soup_message_headers_get_one", table.message_headers_get_one) &&
           library.bind("soup_message_headers_get_encoding", table.message_headers_get_encoding) &&
           library.bind("soup_message_headers_get_content_length", table.message_headers_get_content_length);
}

}  // namespace

LibraryTable<SoupLibrary>& soupLibrary() {
    // A function-local static is built once, on the first call, and the language makes that
    // construction thread-safe. bindAll is passed in as the binder to run when the library is
    // opened.
    static LibraryTable<SoupLibrary> library(MIRELO_LIBSOUP, &bindAll);
    return library;
}

}  // namespace utility
