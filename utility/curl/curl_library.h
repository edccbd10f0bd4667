#pragma once
// libcurl, opened on the first transfer rather than by the loader at the program's start (with its
// dependencies it is the largest part of what would be mapped before main). Every call into libcurl goes
// through this table; the types come from libcurl's own header, so the compiler still checks each call.

#include <curl/curl.h>

#include "utility/shared_library.h"

namespace utility::curl {

struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_cleanup) url_cleanup;
};

// libcurl, opened by the first load() (once, whichever thread comes first), which also runs its
// process-wide initialisation; a failure is logged once and every load() is false from then on.
LibraryTable<CurlLibrary>& curlLibrary();

// The table, for code that holds an object libcurl made (so load() has succeeded).
inline const CurlLibrary& libcurl() {
    return curlLibrary().table();
}

}  // namespace utility::curl
