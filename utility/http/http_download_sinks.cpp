/*
 * Implements the downloader's two client sinks. The memory sink appends the body to the caller's
 * string up to maxBody_, checking both the announced length and each chunk. The file sink opens an
 * AtomicFile only after a 2xx header, counts bytes against maxBytes_, and reports progress before
 * it writes each chunk. It commits in onHttpFinish, which the client calls only for a whole body,
 * and onHttpError aborts the file. Both sinks check the shared cancellable at each chunk and stop
 * once it is cancelled.
 */
#include "utility/http/http_download_sinks.h"

#include <gio/gio.h>

#include <cerrno>

#include "base/log/log.h"

namespace utility {
namespace {

using transfer::isSuccessStatus;

}  // namespace

CHttpDownload2MemSink::CHttpDownload2MemSink(std::string& out, GCancellable* stop, size_t maxBody)
    : out_(out), stop_(stop), maxBody_(maxBody) {}

bool CHttpDownload2MemSink::onHttpRecvHeader(int64_t contentLength, int status) {
    if (!isSuccessStatus(status))
        return false;
    // A length of -1 passes here and is checked chunk by chunk instead.
    if (contentLength > static_cast<int64_t>(maxBody_)) {
        LOGP("body too large! total = %lld, limit = %zu.", static_cast<long long>(contentLength), maxBody_);
        return false;
    }
    return true;
}

bool CHttpDownload2MemSink::onHttpRecvData(const char* data, size_t length) {
    if (g_cancellable_is_cancelled(stop_))
        return false;
    // Written as a subtraction so no sum can overflow. Example: with maxBody_ 100 and 90 bytes
    // stored, a 10-byte chunk is taken and an 11-byte one is refused.
    if (length > maxBody_ - out_.size()) {
        LOGP("body too large! limit = %zu.", maxBody_);
        return false;
    }
    out_.append(data, length);
    return true;
}

CHttpDownload2FileSink::CHttpDownload2FileSink(const std::string& path, GCancellable* stop,
                                               CHttpDownloader::IHttpDownloadSink* progressSink,
                                               std::uint64_t maxBytes)
    : path_(path), stop_(stop), progressSink_(progressSink), maxBytes_(maxBytes) {}

void CHttpDownload2FileSink::onHttpError(int code, int detail) {
    file_.abort();
    LOGP("onHttpErro %d, %d", code, detail);
    errorCode_ = code;
    errorDetail_ = detail;
}

bool CHttpDownload2FileSink::onHttpRecvHeader(int64_t contentLength, int status) {
    if (!isSuccessStatus(status)) {
        LOGP("onHttpErro status = %d", status);
        // -1 marks a refused status; the status becomes the detail unless an earlier error already
        // set one.
        errorCode_ = -1;
        if (errorDetail_ == 0)
            errorDetail_ = status;
        return false;
    }
    // A length of 0 or -1 skips this check, and the running count in onHttpRecvData still enforces
    // the cap.
    if (contentLength > 0 && static_cast<std::uint64_t>(contentLength) > maxBytes_) {
        LOGP("body too large! total = %lld, limit = %llu.", static_cast<long long>(contentLength),
             static_cast<unsigned long long>(maxBytes_));
        return false;
    }
    total_ = contentLength > 0 ? contentLength : kNominalTotal;
    received_ = 0;
    if (!file_.open(path_, 0644)) {
        // errno is saved before the log call can change it.
        const int lastError = errno;
        LOGP("create file error; filename %s lasterror:%d", path_.c_str(), lastError);
        errorCode_ = -2;
        errorDetail_ = lastError;
        return false;
    }
    return true;
}

bool CHttpDownload2FileSink::onHttpRecvData(const char* data, size_t length) {
    if (g_cancellable_is_cancelled(stop_))
        return false;
    // Counted before the cap check, so a chunk that crosses maxBytes_ is refused whole and never
    // written.
    received_ += static_cast<int64_t>(length);
    if (static_cast<std::uint64_t>(received_) > maxBytes_) {
        LOGP("body too large! limit = %llu.", static_cast<unsigned long long>(maxBytes_));
        return false;
    }
    // Progress goes out before the write, so a refusal from the progress sink keeps that chunk out
    // of the file.
    if (progressSink_ && !progressSink_->onDownloadProgress(data, length, received_, total_))
        return false;
    if (!file_.write(data, length)) {
        LOGP("write file error; filename %s lasterror:%d", path_.c_str(), errno);
        return false;
    }
    return true;
}

void CHttpDownload2FileSink::onHttpFinish() {
    // Not synced: a download cut by a crash is fetched again, and syncing would slow every transfer.
    committed_ = file_.commit(false);
    if (!committed_)
        LOGP("create file error; filename %s lasterror:%d", path_.c_str(), errno);
}

}  // namespace utility
