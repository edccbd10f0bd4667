#pragma once
// libcurl options and header reading both requests of MRMulCurlDownloader share.

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <string>

namespace download {

// The headers of the last response a transfer received (a redirect starts them afresh).
struct CurlAnswerHeaders {
    std::string contentRange;
    std::string etag;
    std::string lastModified;
};

// Follows redirects (at most 5) on http and https only, TLS 1.2 to 1.3 unless the system is Windows 7,
// the user agent line, and an end after 60 s below one byte a second or once `stop` says so (checked
// at least once a second). `stop` and `headers` must outlive the transfer.
void setCommonOptions(CURL* handle, const std::string& url, const std::function<bool()>& stop,
                      CurlAnswerHeaders& headers);

}  // namespace download
