#include "download/segmented/curl_part_options.h"

#include <strings.h>

#include "utility/curl/curl_handles.h"
#include "utility/text_convert.h"
#include "utility/usystem.h"

namespace download {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.2228.0 Safari/537.36";
constexpr long kTlsVersions =
    static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);
constexpr long kStallSeconds = 60;

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* target) {
    auto& headers = *static_cast<CurlAnswerHeaders*>(target);
    const std::size_t length = size * count;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        headers = {};
        return length;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return length;
    const std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (strcasecmp(name.c_str(), "Content-Range") == 0)
        headers.contentRange = value;
    else if (strcasecmp(name.c_str(), "ETag") == 0)
        headers.etag = value;
    else if (strcasecmp(name.c_str(), "Last-Modified") == 0)
        headers.lastModified = value;
    return length;
}

int onTransferInfo(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return (*static_cast<const std::function<bool()>*>(stop))() ? 1 : 0;
}

}  // namespace

void setCommonOptions(CURL* handle, const std::string& url, const std::function<bool()>& stop,
                      CurlAnswerHeaders& headers) {
    utility::curl::restrictToHttp(handle);
    curl_easy_setopt(handle, CURLOPT_URL, utility::utf8ToAnsi(url).c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    if (!utility::usystem::isWin7())
        curl_easy_setopt(handle, CURLOPT_SSLVERSION, kTlsVersions);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headers);
}

}  // namespace download
