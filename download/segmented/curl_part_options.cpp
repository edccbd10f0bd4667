/*
 * Sets the libcurl options that the size request and the part requests share, and gathers three
 * response headers through a header callback into the CurlPartTransfer the caller keeps.
 */
#include "download/segmented/curl_part_options.h"

#include <strings.h>

#include "utility/curl/curl_handles.h"
#include "utility/text_convert.h"
#include "utility/usystem.h"

namespace download {
namespace {

using utility::curl::libcurl;

// TLS 1.2 as the minimum, OR'd with 1.3 as the maximum, the combined form that CURLOPT_SSLVERSION
// takes.
constexpr long kTlsVersions =
    static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* target) {
    auto& headers = *static_cast<CurlAnswerHeaders*>(target);
    const std::size_t length = size * count;
    // libcurl passes each header line with its CRLF, so trailing CR, LF and spaces are cut before
    // parsing.
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    // A status line starts a new response, after a redirect for example, so the headers of the
    // previous one are cleared.
    if (line.rfind("HTTP/", 0) == 0) {
        headers = {};
        return length;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return length;
    const std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    // Only leading spaces are removed; a value of spaces alone becomes empty.
    value.erase(0, value.find_first_not_of(' '));
    // Names are compared case-insensitively, as header names are case-insensitive in HTTP.
    if (strcasecmp(name.c_str(), "Content-Range") == 0)
        headers.contentRange = value;
    else if (strcasecmp(name.c_str(), "ETag") == 0)
        headers.etag = value;
    else if (strcasecmp(name.c_str(), "Last-Modified") == 0)
        headers.lastModified = value;
    return length;
}

}  // namespace

void setCommonOptions(CURL* handle, const std::string& url, std::function<bool()> stop,
                      const utility::transfer::StallRule& stall, CurlPartTransfer& transfer) {
    utility::curl::setCommonRules(handle, utility::utf8ToAnsi(url), utility::transfer::kSegmentMaxRedirects,
                                  transfer.guard, stop);
    if (!utility::usystem::isWin7())
        libcurl().easy_setopt(handle, CURLOPT_SSLVERSION, kTlsVersions);
    // stop is passed to setCommonRules before it is moved here. In the other order, setCommonRules
    // would get a moved-from function.
    transfer.watch.stop = std::move(stop);
    transfer.watch.stall = utility::transfer::StallWatch(stall);
    utility::curl::watchTransfer(handle, transfer.watch);
    // HEADERDATA points into transfer, which is why transfer must outlive the request.
    libcurl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine);
    libcurl().easy_setopt(handle, CURLOPT_HEADERDATA, &transfer.headers);
}

}  // namespace download
