/*
 * Implements the platform flavour of the segmented downloader, built on GIO. downloadFile sends a
 * request through PlatformExchange for the size and validator, checks the URL with g_uri_parse,
 * then calls downloadParts, which runs _threadItemDownload for each part. Each part thread sends
 * its Range request, judges the answer, opens its part file and reads the body in a loop. The loop
 * ends on a stall, a read error, an exit, the end of the body or bytes past the range. One
 * GCancellable is shared by every request of a download; it is replaced at the start of each
 * downloadFile, and cancelTransfers cancels it.
 */
#include "download/segmented/mul_http_downloader.h"

#include <fcntl.h>
#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include "base/log/log.h"
#include "download/segmented/part_binding.h"
#include "utility/http/platform_exchange.h"
#include "utility/unique_fd.h"

namespace {

const download::SegmentedFlavour kHttpFlavour{
    "MRMulHttpDownloader::downloadFile", "MRMulHttpDownloader::_threadItemDownload", 60, true, true, -21,
    utility::transfer::kLocalWriteError};

// Every wait on the socket ends within the stall rule's window: a silent peer is a stalled one.
unsigned socketTimeoutSeconds(const utility::transfer::StallRule& rule) {
    // Rounded up and at least 1: a 2500 ms window gives 3 s, and a zero window still gives 1 s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(rule.window).count();
    return static_cast<unsigned>(std::max<long long>(seconds, 1));
}

// A refused redirect of any request of the download is logged under this tag.
constexpr const char* kExchangeTag = "utility::PlatformExchange::send";

// One request of the download: its socket waits end within the stall rule's window.
utility::PlatformExchange exchangeFor(const utility::transfer::StallRule& rule) {
    return utility::PlatformExchange(socketTimeoutSeconds(rule), utility::transfer::kSegmentMaxRedirects,
                                     kExchangeTag);
}

// The ETag is preferred; Last-Modified is taken only when no ETag came.
std::string validatorOf(const utility::PlatformExchange& exchange) {
    const std::string etag = exchange.header("ETag");
    return etag.empty() ? exchange.header("Last-Modified") : etag;
}

}  // namespace

MRMulHttpDownloader::MRMulHttpDownloader(download::SegmentedRun run)
    : SegmentedDownloader(kHttpFlavour, run), cancellable_(g_cancellable_new()) {}

MRMulHttpDownloader::~MRMulHttpDownloader() {
    // Drops the reference held for the current cancellable.
    g_object_unref(cancellable_);
}

void MRMulHttpDownloader::cancelTransfers() {
    // Cancels every send and read that was given this cancellable.
    g_cancellable_cancel(cancellable_);
}

bool MRMulHttpDownloader::getFileSize(const std::string& url, std::uint64_t& size, int& error,
                                      int& errorDetail) {
    LOGP("getFileSize 2");
    utility::PlatformExchange exchange = exchangeFor(stallRule());
    utility::PlatformSendFailure failure;
    // Sent with no extra headers; only the status and headers are used here.
    if (!exchange.send(url, {}, cancellable_, failure)) {
        errorDetail = failure.code;
        error = -2;
        LOGP("response info: %d content: %s", failure.code, "");
        return false;
    }
    LOGP("getFileSize 3");
    if (!utility::transfer::isSuccessStatus(exchange.status())) {
        errorDetail = exchange.status();
        error = -2;
        LOGP("response info: %d content: %s", errorDetail, "");
        return false;
    }
    const std::int64_t length = exchange.contentLength();
    // A missing or negative length becomes 0, which downloadFile treats as failure without setting
    // error.
    size = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    // Kept on the object, then copied into remote by downloadFile.
    validator_ = download::usableValidator(validatorOf(exchange));
    LOGP("getFileSize 4");
    return true;
}

bool MRMulHttpDownloader::downloadFile(const std::string& url, const std::string& path, bool resumeFlag,
                                       int& error, int& errorDetail) {
    LOGP("multi download start cache:%d", resumeFlag ? 1 : 0);
    // A fresh cancellable for each call, so a cancel left from an earlier attempt cannot end this
    // one.
    g_object_unref(cancellable_);
    cancellable_ = g_cancellable_new();
    ExitWatch exitWatch(*this);
    url_ = url;
    fileSize_ = 0;
    LOGP("get file size start");
    const auto t0 = std::chrono::steady_clock::now();
    download::RemoteFile remote;
    const bool sized = getFileSize(url, remote.size, error, errorDetail);
    const auto t1 = std::chrono::steady_clock::now();
    LOGP("get file size start end");
    if (!sized || remote.size == 0) {
        LOGP("get file size error %d %d", error, errorDetail);
        return false;
    }
    remote.validator = validator_;
    fileSize_ = remote.size;
    LOGP("file size:%llu", static_cast<unsigned long long>(remote.size));
    GError* crackError = nullptr;
    // Parsed only to refuse a URL GLib cannot read; the GError code goes to errorDetail, then both
    // are freed.
    GUri* cracked = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &crackError);
    if (!cracked) {
        error = -4;
        errorDetail = crackError ? crackError->code : 0;
        g_clear_error(&crackError);
        LOGP("crack url error %d %d", error, errorDetail);
        return false;
    }
    g_uri_unref(cracked);
    LOGP("crach end");
    const long long sizeRequestMs = std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
    return downloadParts(path, resumeFlag, remote, sizeRequestMs, error, errorDetail);
}

void MRMulHttpDownloader::_threadItemDownload(MRMultiDownloadItemInfo* part) {
    LOGP("thread start download %s", part->partPath.c_str());
    std::uint64_t cached = 0;
    // cached decides below whether the part file is truncated or appended to, and moves the range
    // start by that many bytes.
    if (takeCachedPart(*part, cached))
        return;
    LOGP("open sucess");
    int code = 0;
    // Each part carries its own url, which is checked here with the same -4 as a URL refused
    // whole.
    if (!utility::isHttpUrl(part->url, code)) {
        part->error = -4;
        part->errorDetail = code;
        LOGP("crack error");
        LOGP("thread end");
        return;
    }
    LOGP("crack sucess");
    LOGP("connect sucess");

    const std::uint64_t offset = part->start + cached;
    // The range is inclusive: start 0, cached 400 and end 999 send "bytes=400-999".
    utility::HeaderBlock headers = {
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Range", "bytes=" + std::to_string(offset) + "-" + std::to_string(part->end)},
    };
    // A resumed range must come from the version the part file holds, or not as a range at all.
    if (cached > 0 && !boundValidator().empty())
        headers.emplace("If-Range", boundValidator());
    LOGP("start open  request");
    LOGP("open  request sucess");
    LOGP("start send request");
    utility::PlatformExchange exchange = exchangeFor(stallRule());
    utility::PlatformSendFailure failure;
    if (!exchange.send(part->url, headers, cancellable_, failure)) {
        // -7 when a connection was made but the request failed, -5 when no connection came about.
        part->error = failure.connected ? -7 : -5;
        part->errorDetail = failure.code;
        LOGP(failure.connected ? "send request error" : "connect error");
        LOGP("thread end");
        return;
    }
    LOGP("send request sucess");
    const int status = exchange.status();
    LOGP("query sucess code  %d", status);
    const download::RangeAnswerHeaders answer{status, exchange.header("Content-Range"),
                                              validatorOf(exchange)};
    // Any answer but kAccept fails the part with -9 and the status before the part file is opened,
    // so the file stays as it was.
    if (judgeAnswer(answer, *part, offset) != download::RangeAnswer::kAccept) {
        part->error = -9;
        part->errorDetail = status;
        LOGP("thread end");
        return;
    }
    if (part->url.size() >= 8 && g_ascii_strncasecmp(part->url.c_str(), "https://", 8) == 0)
        LOGP("useing SSL");
    LOGP("ssl flag is %d", part->url.rfind("https", 0) == 0 ? 1 : 0);
    LOGP("query sucess2  code  %lld", static_cast<long long>(exchange.contentLength()));

    // O_NOFOLLOW refuses a symlink as the part file. With nothing cached the file is truncated;
    // otherwise new bytes are appended after the cached ones.
    const int flags =
        O_NOFOLLOW | (cached == 0 ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_APPEND);
    utility::UniqueFd file = utility::openRegularFile(part->partPath, flags, 0644);
    if (!file) {
        part->error = utility::transfer::kLocalWriteError;
        part->errorDetail = errno;
        LOGP("open file error %d", part->errorDetail);
        LOGP("thread end");
        return;
    }

    // One buffer of kReadBytes per part thread, reused for every read.
    const auto buffer = std::make_unique<char[]>(utility::PlatformExchange::kReadBytes);
    std::uint64_t received = 0;
    utility::transfer::StallWatch stall(stallRule());
    for (;;) {
        // Checked before each read, against the bytes received by this request only, not the
        // cached ones.
        if (stall.stalled(received)) {
            part->error = -11;
            part->errorDetail = G_IO_ERROR_TIMED_OUT;
            LOGP("error read %llu error:%d", static_cast<unsigned long long>(received), part->errorDetail);
            LOGP("less than %llu bytes in %lld ms", static_cast<unsigned long long>(stallRule().floorBytes),
                 static_cast<long long>(stallRule().window.count()));
            break;
        }
        std::string errorText;
        const long count = exchange.read(buffer.get(), cancellable_, code, errorText);
        if (count < 0) {
            part->error = -11;
            part->errorDetail = code;
            LOGP("error read %llu error:%d", static_cast<unsigned long long>(received), code);
            LOGP("response info: %d content: %s", code, errorText.c_str());
            break;
        }
        // Exit is checked after a good read and before the write. The chunk just read is dropped,
        // and the part is left neither done nor failed.
        if (exitRequested())
            break;
        // A zero-byte read marks the end of the body.
        if (count == 0) {
            // Only the whole range counts: a body that ends early leaves the part to be resumed.
            if (part->downloaded != part->length()) {
                part->error = -11;
                part->errorDetail = G_IO_ERROR_PARTIAL_INPUT;
                LOGP("error read %llu error:%d", static_cast<unsigned long long>(received),
                     part->errorDetail);
                break;
            }
            LOGP("part %s end", part->partPath.c_str());
            part->done = true;
            break;
        }
        const auto length = static_cast<std::uint64_t>(count);
        // With 600 bytes left in the range, a 700-byte read fails the part with -9 rather than
        // writing past the range.
        if (part->downloaded + length > part->length()) {
            part->error = -9;
            part->errorDetail = status;
            LOGP("more bytes than the range %s", part->partPath.c_str());
            break;
        }
        // The write must take the whole chunk; errno is read at once so it still holds the write's
        // code.
        if (!utility::writeFull(file.get(), buffer.get(), length)) {
            part->error = utility::transfer::kLocalWriteError;
            part->errorDetail = errno;
            LOGP("write file error %d", part->errorDetail);
            break;
        }
        received += length;
        // Counted only after the bytes are in the part file.
        addDownloaded(*part, length);
    }
    LOGP("thread end");
}
