#pragma once
// libcurl options and header reading both requests of MRMulCurlDownloader share.

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <string>

#include "utility/curl/curl_handles.h"

namespace download {

// The headers of the last response a transfer received (a redirect starts them afresh).
struct CurlAnswerHeaders {
    std::string contentRange;
    std::string etag;
    std::string lastModified;
};

// What one request keeps while it runs.
struct CurlPartTransfer {
    CurlAnswerHeaders headers;
    utility::curl::RedirectGuard guard;
    utility::curl::TransferWatch watch;
};

// The rules every transfer shares (at most 5 redirects, never from https down to http), TLS 1.2 to 1.3
// unless the system is Windows 7, and an end by the stall rule or once `stop` says so (checked at least
// once a second, and every 100 ms while the proxy is looked up). `transfer` must outlive the request.
void setCommonOptions(CURL* handle, const std::string& url, std::function<bool()> stop,
                      const utility::transfer::StallRule& stall, CurlPartTransfer& transfer);

}  // namespace download
