/*
 * Runs each request as one libcurl easy transfer built from the shared rules in curl_handles.
 * setCommonRules fixes protocols, redirects, proxy route and time-outs; watchTransfer adds the
 * stall, cap and progress checks; performUntilCancelled runs the transfer. GET and POST bodies
 * collect in a MemorySink capped at memoryLimit_ through callbacks that share appendLogged, and
 * performIntoMemory turns the result and status into the answer. downloadFile streams into an
 * AtomicFile and renames it into place only after a clean 2xx transfer, while uploadFile streams a
 * file as the body.
 */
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

// The first header of every GET into memory; kJsonContentType takes that place for POST.
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kJsonContentType = "Content-Type:application/json;charset=UTF-8";
// The total time limit for downloadMemory only, 8 seconds; postRequest takes its own from
// CurlPostLimits.
constexpr long kMemoryTimeoutMs = 8000;
// 20971520 bytes is 20 MiB a second, the most downloadFile lets libcurl receive.
constexpr curl_off_t kFileMaxBytesPerSecond = 20971520;
// Minimum TLS 1.2 and maximum TLS 1.3, combined into the one value CURLOPT_SSLVERSION takes.
constexpr long kFileTlsVersions =
    static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);

using utility::curl::appendHeader;
using utility::curl::CurlHeaderList;
using utility::curl::libcurl;

// The content type comes first, then the caller's lines in their given order.
CurlHeaderList headerList(const char* contentType, const std::vector<std::string>& extra) {
    CurlHeaderList list;
    appendHeader(list, contentType);
    for (const auto& line : extra)
        appendHeader(list, line);
    return list;
}

// The memory write callbacks' shared body; they differ only in their log tag.
std::size_t appendLogged(const char* tag, const char* data, std::size_t count, void* sink) {
    auto& memory = *static_cast<utility::curl::MemorySink*>(sink);
    // Returning fewer bytes than offered, here 0, makes libcurl end the transfer with a write
    // error, so an oversized or unstorable body stops it.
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

// Runs a transfer whose body goes to `sink`; `out` receives it when the transfer completed with a 2xx
// status, or with another status when `keepRefusal` (a service's refusal, for the caller's log).
bool performIntoMemory(const char* tag, CURL* handle, utility::curl::MemorySink& sink, std::string& out,
                       const std::atomic<bool>* cancel, bool keepRefusal) {
    // A transfer error, cancellation included, leaves out untouched whatever keepRefusal says.
    CURLcode result = utility::curl::performUntilCancelled(handle, cancel);
    if (result != CURLE_OK) {
        LOGT(tag, "curl download error %s", libcurl().easy_strerror(result));
        return false;
    }
    long status = 0;
    libcurl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A 404 with keepRefusal, for example, puts the error body in out and still returns false.
    if (!utility::transfer::isSuccessStatus(status)) {
        LOGT(tag, "request error code(%d)", static_cast<int>(status));
        if (keepRefusal)
            out = std::move(sink.bytes);
        return false;
    }
    LOGT(tag, "curl download sucess %d", static_cast<int>(sink.bytes.size()));
    out = std::move(sink.bytes);
    return true;
}

// The set-up both in-memory requests share: the body goes to `sink` through `write`.
struct MemoryRequest {
    // watch.cap takes the same limit, so libcurl can refuse a body whose announced size is already
    // too large before any of it arrives.
    MemoryRequest(std::size_t limit, CurlHeaderList lines, const utility::transfer::StallRule& stall)
        : sink{{}, limit}, headers(std::move(lines)) {
        watch.stall = utility::transfer::StallWatch(stall);
        watch.cap = limit;
    }

    // libcurl holds pointers to these four members, so a MemoryRequest must stay where it is,
    // neither moved nor copied, from setUpMemoryRequest until the transfer ends.
    utility::curl::MemorySink sink;
    CurlHeaderList headers;
    utility::curl::RedirectGuard guard;
    utility::curl::TransferWatch watch;
};

void setUpMemoryRequest(CURL* handle, const std::string& url, curl_write_callback write,
                        const std::atomic<bool>* cancel, MemoryRequest& request) {
    // The stop switch made from cancel lets the proxy lookup inside setCommonRules be cut short,
    // not only the transfer.
    utility::curl::setCommonRules(handle, url, utility::transfer::kMemoryMaxRedirects, request.guard,
                                  utility::curl::stopWhenSet(cancel));
    libcurl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, write);
    libcurl().easy_setopt(handle, CURLOPT_WRITEDATA, &request.sink);
    // Each call uses a fresh handle, so its connection is closed after the transfer instead of
    // being kept for reuse.
    libcurl().easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    libcurl().easy_setopt(handle, CURLOPT_HTTPHEADER, request.headers.get());
    utility::curl::watchTransfer(handle, request.watch);
}

}  // namespace

std::size_t MRCurlDownloader::WriteMemoryCallback(char* data, std::size_t size, std::size_t count,
                                                  void* sink) {
    // size times count is the number of bytes libcurl hands over in this call.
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
    MemoryRequest request(memoryLimit_, headerList(kFormContentType, headers), stallRule_);
    CURL* handle = curl.get();
    // Only the GET URL goes through utf8ToAnsi; postRequest passes its URL as given.
    setUpMemoryRequest(handle, utility::utf8ToAnsi(url), &MRCurlDownloader::WriteMemoryCallback, cancel,
                       request);
    libcurl().easy_setopt(handle, CURLOPT_TIMEOUT_MS, kMemoryTimeoutMs);
    return performIntoMemory("MRCurlDownloader::downloadMemory", handle, request.sink, out, cancel, false);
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
    MemoryRequest request(memoryLimit_, headerList(kJsonContentType, headers), stallRule_);
    CURL* handle = curl.get();
    setUpMemoryRequest(handle, url, &MRCurlDownloader::WriteMemoryCallbackPost, limits.cancel, request);
    libcurl().easy_setopt(handle, CURLOPT_POST, 1L);
    // POSTFIELDS points at body without copying it, so body must outlive the transfer, which the
    // caller's reference does; the explicit size lets the body hold NUL bytes.
    libcurl().easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    libcurl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // With 0 no total limit is set, only the connect time-out.
    if (limits.timeoutMs > 0)
        libcurl().easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.timeoutMs);
    // keepRefusal is true here, so the body of a non-2xx answer reaches out for the caller's log.
    return performIntoMemory("MRCurlDownloader::postRequest", handle, request.sink, out, limits.cancel, true);
}

bool MRCurlDownloader::downloadFile(const std::string& path, const std::string& url,
                                    const CurlProgress& progress, std::uint64_t maxBytes,
                                    const std::atomic<bool>* cancel) {
    LOGP("MRCurlDownloader::downloadfile start");
    utility::curl::CurlEasy curl = utility::curl::createCurlEasy();
    if (!curl) {
        LOGP("curl init error");
        return false;
    }
    utility::AtomicFile file;
    // 0644 applies only when no regular file owned by this user is being replaced; on every early
    // return below, the AtomicFile destructor removes the temporary.
    if (!file.open(path, 0644)) {
        LOGP("openfile error path : %s. %d", path.c_str(), errno);
        return false;
    }
    CURL* handle = curl.get();
    // The sink's refused and overCap flags are read after the transfer to choose the outcome and
    // the log line.
    utility::curl::FileSink sink{file.fd(), handle, maxBytes};
    utility::curl::ProgressContext progressContext{0, &progress};
    utility::curl::TransferWatch watch;
    watch.stall = utility::transfer::StallWatch(stallRule_);
    watch.cap = maxBytes;
    // The lambda holds progressContext by reference, and both live in this frame until the
    // transfer ends.
    watch.progress = [&progressContext](curl_off_t total, curl_off_t received) {
        utility::curl::deliverProgress(progressContext, total, received);
    };
    utility::curl::RedirectGuard guard;
    utility::curl::setCommonRules(handle, url, utility::transfer::kFileMaxRedirects, guard,
                                  utility::curl::stopWhenSet(cancel));
    libcurl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &utility::curl::writeToFile);
    libcurl().easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    libcurl().easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    libcurl().easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, kFileMaxBytesPerSecond);
    // The TLS range is set only when usystem::isWin7 is false; otherwise libcurl's default
    // versions apply.
    if (!utility::usystem::isWin7())
        libcurl().easy_setopt(handle, CURLOPT_SSLVERSION, kFileTlsVersions);
    utility::curl::watchTransfer(handle, watch);
    // cancel ends both the proxy lookup, through stopWhenSet, and the transfer itself.
    const CURLcode result = utility::curl::performUntilCancelled(handle, cancel);
    long status = 0;
    libcurl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // An error page is never written, nor put in place of the file.
    if (sink.refused || (result == CURLE_OK && !utility::transfer::isSuccessStatus(status))) {
        // Checked before the transfer result so that a refused body or a non-2xx answer is logged
        // with its status; returning drops the temporary and the target stays as it was.
        LOGP("curl download file error status %ld", status);
        return false;
    }
    // Any other failure, a stall, a cap hit, cancellation or a network error, also drops the
    // temporary.
    if (result != CURLE_OK) {
        if (sink.overCap)
            LOGP("response larger than %llu bytes, refused", static_cast<unsigned long long>(maxBytes));
        LOGP("download error %s", libcurl().easy_strerror(result));
        LOGP("curl download file error %s", libcurl().easy_strerror(result));
        return false;
    }
    // Not synced: a download cut by a crash is fetched again.
    if (!file.commit(false)) {
        // commit has already removed the temporary and set errno, which this log line shows.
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
    // The size comes from seeking to the end and back, so the body length is known before anything
    // is sent.
    std::fseek(file.get(), 0, SEEK_END);
    const curl_off_t size = ftello(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    CurlHeaderList list;
    appendHeader(list, "Content-Type: " + contentType);
    CURL* handle = curl.get();
    utility::curl::RedirectGuard guard;
    // No stop switch is passed and the transfer runs through easy_perform, so an upload cannot be
    // cancelled from outside; the stall rule and the connect time-out still apply.
    utility::curl::setCommonRules(handle, url, utility::transfer::kUploadMaxRedirects, guard);
    libcurl().easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
    // The answer's body is thrown away, since only its status matters.
    libcurl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &utility::curl::discardBody);
    libcurl().easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    libcurl().easy_setopt(handle, CURLOPT_READFUNCTION, &utility::curl::readFromFile);
    libcurl().easy_setopt(handle, CURLOPT_READDATA, file.get());
    // The known size lets libcurl announce the body length up front.
    libcurl().easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, size);
    utility::curl::TransferWatch watch;
    watch.stall = utility::transfer::StallWatch(stallRule_);
    utility::curl::watchTransfer(handle, watch);
    CURLcode result = libcurl().easy_perform(handle);
    if (result != CURLE_OK) {
        LOGP("request error %s", libcurl().easy_strerror(result));
        return false;
    }
    long code = 0;
    libcurl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    // Unlike the other calls, only exactly 200 counts, not any 2xx status.
    if (code != 200) {
        LOGP("request error code(%d)", static_cast<int>(code));
        return false;
    }
    LOGP("request sucess");
    return true;
}
