#include "utility/curl/curl_handles.h"

#include <mutex>

namespace utility::curl {

CurlEasy createCurlEasy() {
    static std::once_flag initialised;
    static CURLcode initResult = CURLE_OK;
    std::call_once(initialised, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initResult != CURLE_OK)
        return nullptr;
    return CurlEasy(curl_easy_init());
}

bool appendHeader(CurlHeaderList& list, const std::string& line) {
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (!extended)
        return false;
    list.release();
    list.reset(extended);
    return true;
}

void restrictToHttp(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

void endStalledTransfer(CURL* handle) {
    constexpr long kStallSeconds = 30;
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
}

}  // namespace utility::curl
