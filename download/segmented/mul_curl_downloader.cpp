/*
 * Implements the libcurl flavour of the segmented downloader. downloadFile sends a body-less
 * request for the size and validator, checks that libcurl can parse the URL, then calls
 * downloadParts, which runs _threadItemDownload for each part. Each part thread opens its part
 * file and requests its byte range. onPartData streams the body: it judges the first answer,
 * bounds the bytes to the range and buffers them in PartSink before writing. After the transfer
 * the thread flushes the buffer and sorts the outcome into the part's error codes or its done
 * flag. Part threads share lastErrorText_ under errorMutex_.
 */
#include "download/segmented/mul_curl_downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "base/log/log.h"
#include "download/segmented/curl_part_options.h"
#include "download/segmented/part_binding.h"
#include "utility/curl/curl_handles.h"
#include "utility/unique_fd.h"

namespace {

using utility::curl::libcurl;

// 1 MiB; a smaller reported size ends downloadFile.
constexpr std::uint64_t kSmallestFile = 1048576;
// 20 MiB/s for each part.
constexpr curl_off_t kPartSpeedCap = 20971520;
// A part takes a burst of the socket in one read, and writes its file in pieces of this size, instead of
// a wake-up, a read and a write for each of libcurl's 16 KiB pieces.
constexpr std::size_t kPartBufferBytes = 512 * 1024;

const download::SegmentedFlavour kCurlFlavour{
    "MRMulCurlDownloader::downloadFile", "MRMulCurlDownloader::_threadItemDownload", 10, false, false, -31,
    utility::transfer::kLocalWriteError};

// The size request asks for no body; any bytes that still come are accepted and dropped so the
// transfer is not aborted.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

}  // namespace

// What the write callback of one part knows.
struct MRMulCurlDownloader::PartSink {
    MRMulCurlDownloader* owner;
    MRMultiDownloadItemInfo* part;
    CURL* handle;
    // Borrowed from the part thread's UniqueFd, which closes it after the transfer.
    int fd;
    // Where the request starts; judgeAnswer matches the answer against it.
    std::uint64_t offset;
    download::CurlPartTransfer transfer;
    // Set once the first answer is accepted, so later chunks skip the check.
    bool checked = false;
    // Received bytes not yet in the part file.
    std::vector<char> pending;

    // Writes the pending bytes; false (the part failed with the local write error) when they could not be.
    bool flush();
};

bool MRMulCurlDownloader::PartSink::flush() {
    // pending is cleared even when the write fails, so those bytes are dropped with the failed
    // part.
    const bool written = utility::writeFull(fd, pending.data(), pending.size());
    pending.clear();
    if (!written) {
        part->error = utility::transfer::kLocalWriteError;
        part->errorDetail = errno;
        LOGP("write file error %d", errno);
    }
    return written;
}

MRMulCurlDownloader::MRMulCurlDownloader(download::SegmentedRun run)
    : SegmentedDownloader(kCurlFlavour, run) {}

std::string MRMulCurlDownloader::lastErrorText() const {
    // Locked because part threads write the text while another thread may read it.
    std::lock_guard lock(errorMutex_);
    return lastErrorText_;
}

bool MRMulCurlDownloader::requestFileSize(download::RemoteFile& remote) {
    utility::curl::CurlEasy handle = utility::curl::createCurlEasy();
    if (!handle)
        return false;
    download::CurlPartTransfer transfer;
    // The size request stops on exitRequested, while the part requests use shouldStop.
    download::setCommonOptions(
        handle.get(), url_, [this] { return exitRequested(); }, stallRule(), transfer);
    libcurl().easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
    libcurl().easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, discard);
    long status = 0;
    if (libcurl().easy_perform(handle.get()) != CURLE_OK ||
        libcurl().easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        !utility::transfer::isSuccessStatus(status))
        return false;
    curl_off_t length = -1;
    libcurl().easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A missing length (-1) or a zero length fails the size request.
    if (length <= 0)
        return false;
    remote.size = static_cast<std::uint64_t>(length);
    const download::CurlAnswerHeaders& headers = transfer.headers;
    // The ETag is preferred; Last-Modified is taken only when no ETag came.
    remote.validator = download::usableValidator(headers.etag.empty() ? headers.lastModified : headers.etag);
    return true;
}

bool MRMulCurlDownloader::downloadFile(const std::string& url, const std::string& path, bool, int& error,
                                       int& errorDetail) {
    ExitWatch exitWatch(*this);
    url_ = url;
    fileSize_ = 0;
    LOGP("get file size start");
    const auto t0 = std::chrono::steady_clock::now();
    download::RemoteFile remote;
    const bool sized = requestFileSize(remote);
    const auto t1 = std::chrono::steady_clock::now();
    LOGP("get file size start end");
    // A reported size of 900 KiB, for example, is refused here as below kSmallestFile, and error
    // and errorDetail stay as the caller passed them.
    if (!sized || remote.size < kSmallestFile) {
        LOGP("get file size error %d %d", error, errorDetail);
        return false;
    }
    fileSize_ = remote.size;
    LOGP("file size:%llu", static_cast<unsigned long long>(remote.size));

    // The URL is parsed only to refuse one libcurl cannot read; the handle is freed at once and
    // nothing of it is kept.
    CURLU* parsed = libcurl().url();
    const CURLUcode cracked =
        parsed ? libcurl().url_set(parsed, CURLUPART_URL, url.c_str(), 0) : CURLUE_OUT_OF_MEMORY;
    libcurl().url_cleanup(parsed);
    if (cracked != CURLUE_OK) {
        error = -4;
        errorDetail = static_cast<int>(cracked);
        LOGP("crack url error %d %d", error, errorDetail);
        return false;
    }
    LOGP("crach end");
    const long long sizeRequestMs = std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
    // Resuming is always on for this flavour.
    return downloadParts(path, true, remote, sizeRequestMs, error, errorDetail);
}

std::size_t MRMulCurlDownloader::onPartData(char* data, std::size_t size, std::size_t count, void* target) {
    auto& sink = *static_cast<PartSink*>(target);
    MRMultiDownloadItemInfo& part = *sink.part;
    const std::size_t length = size * count;
    // Only the first chunk is judged, once the status and headers of the final answer are known.
    if (!sink.checked) {
        long status = 0;
        libcurl().easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
        const download::CurlAnswerHeaders& headers = sink.transfer.headers;
        download::RangeAnswerHeaders answer{static_cast<int>(status), headers.contentRange,
                                            headers.etag.empty() ? headers.lastModified : headers.etag};
        // judgeAnswer compares the status, Content-Range and validator with the part and the
        // offset that was asked for.
        const download::RangeAnswer judged = sink.owner->judgeAnswer(answer, part, sink.offset);
        // An error page is read to its end; the status decides afterwards.
        if (judged == download::RangeAnswer::kBadStatus)
            return length;
        if (judged != download::RangeAnswer::kAccept) {
            part.error = -103;
            part.errorDetail = static_cast<int>(status);
            // Returning fewer bytes than were given makes libcurl abort with a write error. The
            // -103 already set here is what the thread reports afterwards.
            return 0;
        }
        sink.checked = true;
    }
    // For a part of 1000 bytes with 900 downloaded, a 200-byte chunk is refused rather than
    // written past the range.
    if (part.downloaded + length > part.length()) {
        LOGP("more bytes than the range %s", part.partPath.c_str());
        long status = 0;
        libcurl().easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
        part.error = -103;
        part.errorDetail = static_cast<int>(status);
        return 0;
    }
    // The buffer is flushed before it would pass 512 KiB. A failed flush aborts the transfer.
    if (sink.pending.size() + length > kPartBufferBytes && !sink.flush())
        return 0;
    sink.pending.insert(sink.pending.end(), data, data + length);
    // Bytes are counted when buffered, not when written, so progress can run ahead of the part
    // file by up to one buffer.
    sink.owner->addDownloaded(part, length);
    return length;
}

void MRMulCurlDownloader::_threadItemDownload(MRMultiDownloadItemInfo* part) {
    LOGP("start download %s", part->partPath.c_str());
    utility::curl::CurlEasy handle = utility::curl::createCurlEasy();
    if (!handle) {
        part->error = -100;
        part->errorDetail = errno;
        LOGP("curl init error");
        LOGP("curl init error %d %d", part->error, part->errorDetail);
        return;
    }
    std::uint64_t cached = 0;
    // cached decides below whether the part file is truncated or appended to, and moves the range
    // start by that many bytes.
    if (takeCachedPart(*part, cached))
        return;
    // O_NOFOLLOW refuses a symlink as the part file. With nothing cached the file is truncated;
    // otherwise new bytes are appended after the cached ones.
    const int flags =
        O_NOFOLLOW | (cached == 0 ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_APPEND);
    utility::UniqueFd file = utility::openRegularFile(part->partPath, flags, 0644);
    if (!file) {
        part->error = utility::transfer::kLocalWriteError;
        part->errorDetail = errno;
        LOGP("openfile error path : %s. %d", part->partPath.c_str(), part->errorDetail);
        return;
    }

    // The offset is the range start, so the first answer is judged against where this request
    // really begins.
    PartSink sink{this, part, handle.get(), file.get(), part->start + cached, {}, false, {}};
    sink.pending.reserve(kPartBufferBytes);
    download::setCommonOptions(
        handle.get(), part->url, [this] { return shouldStop(); }, stallRule(), sink.transfer);
    // libcurl's range is inclusive: start 0, end 999 and cached 400 request "400-999".
    const std::string range = std::to_string(part->start + cached) + "-" + std::to_string(part->end);
    libcurl().easy_setopt(handle.get(), CURLOPT_RANGE, range.c_str());
    libcurl().easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, onPartData);
    libcurl().easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
    libcurl().easy_setopt(handle.get(), CURLOPT_MAX_RECV_SPEED_LARGE, kPartSpeedCap);
    libcurl().easy_setopt(handle.get(), CURLOPT_BUFFERSIZE, static_cast<long>(kPartBufferBytes));
    // Each part's connection is closed after its transfer rather than kept for reuse.
    libcurl().easy_setopt(handle.get(), CURLOPT_FORBID_REUSE, 1L);
    utility::curl::CurlHeaderList headers;
    // A resumed range must come from the version the part file holds, or not as a range at all.
    if (cached > 0 && !boundValidator().empty() &&
        utility::curl::appendHeader(headers, "If-Range: " + boundValidator()))
        libcurl().easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());

    const CURLcode result = libcurl().easy_perform(handle.get());
    // What arrived before any end is kept, for the retry or the next run to resume from.
    if (part->error != utility::transfer::kLocalWriteError)
        sink.flush();
    long status = 0;
    libcurl().easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    // The order matters. A local write error, or an error set by onPartData, outranks libcurl's
    // code, which for those aborts is only the write-callback failure.
    if (part->error == utility::transfer::kLocalWriteError) {
        LOGP("download error code:%d content: %s", part->errorDetail, libcurl().easy_strerror(result));
    } else if (part->error != 0) {
        LOGP("http error : %ld", status);
    } else if (result != CURLE_OK) {
        part->error = -102;
        part->errorDetail = static_cast<int>(result);
        {
            std::lock_guard lock(errorMutex_);
            // Only this branch updates the shared text, so it holds the text of the latest part
            // that failed in libcurl.
            lastErrorText_ = libcurl().easy_strerror(result);
        }
        LOGP("download error code:%d content: %s", part->errorDetail, libcurl().easy_strerror(result));
    } else if (status < 200 || status > 299) {
        // The status is checked again after a clean end, because an error page judged kBadStatus
        // was read through to its end.
        part->error = -103;
        part->errorDetail = static_cast<int>(status);
        LOGP("http error : %ld", status);
    } else if (part->downloaded != part->length()) {
        // The answer ended without error yet short of the range: never taken as whole.
        part->error = -102;
        part->errorDetail = CURLE_PARTIAL_FILE;
        LOGP("download error code:%d content: %s", part->errorDetail,
             libcurl().easy_strerror(CURLE_PARTIAL_FILE));
    } else {
        LOGP("curl download sucess %s", part->partPath.c_str());
        // done is set only when the transfer, the status and the byte count all agree.
        part->done = true;
    }
    LOGP("curl thread end");
}
