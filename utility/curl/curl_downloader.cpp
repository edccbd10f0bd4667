#include "utility/curl/curl_downloader.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/log/log.h"
#include "utility/atomic_file.h"
#include "utility/curl/curl_handles.h"
#include "utility/curl/curl_sinks.h"
#include "utility/own_file.h"
#include "utility/text_convert.h"
#include "utility/usystem.h"

namespace {

constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kJsonContentType = "Content-Type:application/json;charset=UTF-8";
constexpr const char* kUserAgent =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/69.0.2228.0 Safari/537.36";
constexpr long kConnectTimeoutMs = 8000;
constexpr long kMemoryTimeoutMs = 8000;
constexpr long kFileMaxRedirects = 5;
// A redirect loop ends at once instead of at the time-out.
constexpr long kMemoryMaxRedirects = 30;
constexpr curl_off_t kFileMaxBytesPerSecond = 20971520;
constexpr long kFileTlsVersions =
    static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);

using utility::curl::appendHeader;
using utility::curl::CurlHeaderList;

CurlHeaderList headerList(const char* contentType, const std::vector<std::string>& extra) {
    CurlHeaderList list;
    appendHeader(list, contentType);
    appendHeader(list, kUserAgent);
    for (const auto& line : extra)
        appendHeader(list, line);
    return list;
}

// The memory write callbacks' shared body; they differ only in their log tag.
std::size_t appendLogged(const char* tag, const char* data, std::size_t count, void* sink) {
    auto& memory = *static_cast<utility::curl::MemorySink*>(sink);
    switch (utility::curl::appendToMemorySink(memory, data, count)) {
        case utility::curl::SinkResult::Appended:
            return count;
        case utility::curl::SinkResult::OverLimit:
            LOGT(tag, "response larger than %zu bytes, refused", memory.limit);
            return 0;
        case utility::curl::SinkResult::OutOfMemory:
            LOGT(tag, "not enough memory error %d", errno);
            return 0;
    }
    return 0;
}

// Runs a transfer whose body goes to `sink`; `out` receives it only when the transfer completed.
bool performIntoMemory(const char* tag, CURL* handle, utility::curl::MemorySink& sink, std::string& out,
                       const std::atomic<bool>* cancel) {
    CURLcode result = utility::curl::performUntilCancelled(handle, cancel);
    if (result != CURLE_OK) {
        LOGT(tag, "curl download error %s", curl_easy_strerror(result));
        return false;
    }
    LOGT(tag, "curl download sucess %d", static_cast<int>(sink.bytes.size()));
    out = std::move(sink.bytes);
    return true;
}

// The set-up both in-memory requests share: the body goes to `sink` through `write`.
void setUpMemoryRequest(CURL* handle, const char* url, curl_write_callback write,
                        utility::curl::MemorySink& sink, const CurlHeaderList& headers,
                        utility::curl::RedirectGuard& guard) {
    utility::curl::restrictToHttp(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    utility::curl::followRedirects(handle, kMemoryMaxRedirects, guard);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

}  // namespace

std::size_t MRCurlDownloader::WriteMemoryCallback(char* data, std::size_t size, std::size_t count,
                                                  void* sink) {
    return appendLogged("MRCurlDownloader::WriteMemoryCallback", data, size * count, sink);
}

std::size_t MRCurlDownloader::WriteMemoryCallbackPost(char* data, std::size_t size, std::size_t count,
                                                      void* sink) {
    return appendLogged("MRCurlDownloader::WriteMemoryCallbackPost", data, size * count, sink);
}

bool MRCurlDownloader::downloadMemory(const std::string& url, const std::vector<std::string>& headers,
                                      std::string& out, const std::atomic<bool>* cancel) {
    LOGP("MRCurlDownloader::downloadMemory start");
    utility::curl::CurlEasy curl = utility::curl::createCurlEasy();
    if (!curl) {
        LOGP("curl init error");
        return false;
    }
    const std::string ansiUrl = utility::utf8ToAnsi(url);
    utility::curl::MemorySink sink{{}, memoryLimit_};
    CurlHeaderList list = headerList(kFormContentType, headers);
    CURL* handle = curl.get();
    utility::curl::RedirectGuard guard;
    setUpMemoryRequest(handle, ansiUrl.c_str(), &MRCurlDownloader::WriteMemoryCallback, sink, list, guard);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kMemoryTimeoutMs);
    return performIntoMemory("MRCurlDownloader::downloadMemory", handle, sink, out, cancel);
}

bool MRCurlDownloader::postRequest(const std::string& body, const std::string& url,
                                   const std::vector<std::string>& headers, std::string& out,
                                   const CurlPostLimits& limits) {
    LOGP("MRCurlDownloader::postRequest start");
    utility::curl::CurlEasy curl = utility::curl::createCurlEasy();
    if (!curl) {
        LOGP("curl init error");
        return false;
    }
    utility::curl::MemorySink sink{{}, memoryLimit_};
    CurlHeaderList list = headerList(kJsonContentType, headers);
    CURL* handle = curl.get();
    utility::curl::RedirectGuard guard;
    setUpMemoryRequest(handle, url.c_str(), &MRCurlDownloader::WriteMemoryCallbackPost, sink, list, guard);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (limits.timeoutMs > 0)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.timeoutMs);
    return performIntoMemory("MRCurlDownloader::postRequest", handle, sink, out, limits.cancel);
}

bool MRCurlDownloader::downloadFile(const std::string& path, const std::string& url,
                                    const CurlProgress& progress, const std::atomic<bool>* cancel) {
    LOGP("MRCurlDownloader::downloadfile start");
    utility::curl::CurlEasy curl = utility::curl::createCurlEasy();
    if (!curl) {
        LOGP("curl init error");
        return false;
    }
    utility::AtomicFile file;
    if (!file.open(path, 0644)) {
        LOGP("openfile error path : %s. %d", path.c_str(), errno);
        return false;
    }
    utility::curl::ProgressContext progressContext{0, &progress};
    CURL* handle = curl.get();
    utility::curl::restrictToHttp(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &utility::curl::writeToFile);
    int fd = file.fd();
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &fd);
    utility::curl::endStalledTransfer(handle);
    utility::curl::RedirectGuard guard;
    utility::curl::followRedirects(handle, kFileMaxRedirects, guard);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, kFileMaxBytesPerSecond);
    if (!utility::usystem::isWin7())
        curl_easy_setopt(handle, CURLOPT_SSLVERSION, kFileTlsVersions);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &utility::curl::deliverProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &progressContext);
    CURLcode result = utility::curl::performUntilCancelled(handle, cancel);
    if (result != CURLE_OK) {
        LOGP("download error %s", curl_easy_strerror(result));
        LOGP("curl download file error %s", curl_easy_strerror(result));
        return false;
    }
    // An error page is never put in place of the file.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        LOGP("curl download file error status %ld", status);
        return false;
    }
    // Not synced: a download cut by a crash is fetched again.
    if (!file.commit(false)) {
        LOGP("openfile error path : %s. %d", path.c_str(), errno);
        return false;
    }
    LOGP("curl download  file sucess");
    return true;
}

bool MRCurlDownloader::uploadFile(const std::string& path, const std::string& url,
                                  const std::string& contentType) {
    LOGP("uploadFile start");
    utility::curl::CurlEasy curl = utility::curl::createCurlEasy();
    if (!curl) {
        LOGP("curl init error");
        return false;
    }
    const utility::FileStream file = utility::openOwnFileStream(path);
    if (!file) {
        LOGP("failed to open file: %s", path.c_str());
        return false;
    }
    std::fseek(file.get(), 0, SEEK_END);
    const curl_off_t size = ftello(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    CurlHeaderList list;
    appendHeader(list, "Content-Type: " + contentType);
    appendHeader(list, kUserAgent);
    CURL* handle = curl.get();
    utility::curl::restrictToHttp(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &utility::curl::discardBody);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &utility::curl::readFromFile);
    curl_easy_setopt(handle, CURLOPT_READDATA, file.get());
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, size);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    utility::curl::endStalledTransfer(handle);
    CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        LOGP("request error %s", curl_easy_strerror(result));
        return false;
    }
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    if (code != 200) {
        LOGP("request error code(%d)", static_cast<int>(code));
        return false;
    }
    LOGP("request sucess");
    return true;
}
