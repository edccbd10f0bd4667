#include "utility/http/http_download_sinks.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>

#include "base/log/log.h"

namespace utility {
namespace {

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

}  // namespace

CHttpDownload2MemSink::CHttpDownload2MemSink(std::string& out, GCancellable* stop, size_t maxBody)
    : out_(out), stop_(stop), maxBody_(maxBody) {}

bool CHttpDownload2MemSink::onHttpRecvHeader(int64_t contentLength, int status) {
    if (!isSuccessStatus(status))
        return false;
    if (contentLength > static_cast<int64_t>(maxBody_)) {
        LOGP("body too large! total = %lld, limit = %zu.", static_cast<long long>(contentLength), maxBody_);
        return false;
    }
    return true;
}

bool CHttpDownload2MemSink::onHttpRecvData(const char* data, size_t length) {
    if (g_cancellable_is_cancelled(stop_))
        return false;
    if (length > maxBody_ - out_.size()) {
        LOGP("body too large! limit = %zu.", maxBody_);
        return false;
    }
    out_.append(data, length);
    return true;
}

CHttpDownload2FileSink::CHttpDownload2FileSink(const std::string& path, GCancellable* stop,
                                               CHttpDownloader::IHttpDownloadSink* progressSink)
    : path_(path), stop_(stop), progressSink_(progressSink) {}

CHttpDownload2FileSink::~CHttpDownload2FileSink() {
    closeFile();
}

void CHttpDownload2FileSink::closeFile() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

void CHttpDownload2FileSink::onHttpError(int code, int detail) {
    closeFile();
    LOGP("onHttpErro %d, %d", code, detail);
    errorCode_ = code;
    errorDetail_ = detail;
}

bool CHttpDownload2FileSink::onHttpRecvHeader(int64_t contentLength, int status) {
    if (!isSuccessStatus(status)) {
        LOGP("onHttpErro status = %d", status);
        errorCode_ = -1;
        if (errorDetail_ == 0)
            errorDetail_ = status;
        return false;
    }
    total_ = contentLength > 0 ? contentLength : kNominalTotal;
    received_ = 0;
    closeFile();
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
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
    received_ += static_cast<int64_t>(length);
    if (progressSink_ && !progressSink_->onDownloadProgress(data, length, received_, total_))
        return false;
    while (length > 0) {
        const ssize_t written = ::write(fd_, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            LOGP("write file error; filename %s lasterror:%d", path_.c_str(), errno);
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace utility
