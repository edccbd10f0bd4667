/*
 * Binds each libcurl entry point named in the table out of the shared library and runs
 * curl_global_init, all behind one function-local static LibraryTable that curlLibrary hands out.
 * The table is built with the library name, the binder and the initialiser. The header states that
 * the first load() runs them once and that a failure then sticks.
 */
#include "utility/curl/curl_library.h"

#include "base/log/log.h"
#include "utility/shared_library.h"

namespace utility::curl {
namespace {

// Binds in the order listed and stops at the first symbol the library lacks, because &&
// short-circuits; the result is false then and the later fields are not bound.
bool bindAll(SharedLibrary& library, CurlLibrary& table) {
    return library.bind("curl_global_init", table.global_init) &&
           library.bind("curl_easy_init", table.easy_init) &&
           library.bind("curl_easy_cleanup", table.easy_cleanup) &&
           library.bind("curl_easy_setopt", table.easy_setopt) &&
           library.bind("curl_easy_getinfo", table.easy_getinfo) &&
           library.bind("curl_easy_perform", table.easy_perform) &&
           library.bind("curl_easy_strerror", table.easy_strerror) &&
           library.bind("curl_slist_append", table.slist_append) &&
           library.bind("curl_slist_free_all", table.slist_free_all) &&
           library.bind("curl_multi_init", table.multi_init) &&
           library.bind("curl_multi_add_handle", table.multi_add_handle) &&
           library.bind("curl_multi_remove_handle", table.multi_remove_handle) &&
           library.bind("curl_multi_perform", table.multi_perform) &&
           library.bind("curl_multi_poll", table.multi_poll) &&
           library.bind("curl_multi_info_read", table.multi_info_read) &&
           library.bind("curl_multi_cleanup", table.multi_cleanup) && library.bind("curl_url", table.url) &&
           library.bind("curl_url_set", table.url_set) && library.bind("curl_url_cleanup", table.url_cleanup);
}

// libcurl's process-wide initialisation, before its first handle.
bool initialise(const CurlLibrary& table) {
    // CURL_GLOBAL_DEFAULT is libcurl's standard set of global init flags; any code other than
    // CURLE_OK is logged with its number and makes the load fail.
    const CURLcode result = table.global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        LOGT("utility::curl::curlLibrary", "curl_global_init failed: %d", static_cast<int>(result));
    return result == CURLE_OK;
}

}  // namespace

LibraryTable<CurlLibrary>& curlLibrary() {
    // A function-local static, so C++ builds it once, thread-safely, on the first call; every
    // later call returns the same object.
    static LibraryTable<CurlLibrary> library(MIRELO_LIBCURL, &bindAll, &initialise);
    return library;
}

}  // namespace utility::curl
