/*
 * Runs each download as one open, send and close cycle on a CHttpClient. A single cancellable is
 * shared by the client's reads and the sinks' per-chunk checks. transfer resets that cancellable
 * under the mutex unless shutdown has run, so cancel and shutdown from other threads act on the
 * running transfer.
 */
#include "utility/http/http_downloader.h"

#include <gio/gio.h>

#include "utility/http/http_download_sinks.h"

namespace utility {

CHttpDownloader::CHttpDownloader(unsigned timeoutSeconds, size_t maxMemoryBody)
    : client_(timeoutSeconds), cancellable_(g_cancellable_new()), maxMemoryBody_(maxMemoryBody) {}

CHttpDownloader::~CHttpDownloader() {
    g_object_unref(cancellable_);
}

bool CHttpDownloader::transfer(const std::string& url, CHttpClient::IHttpClientSink& sink) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_)
            return false;
        // A cancel belongs to the transfer it interrupted, never to the next one.
        g_cancellable_reset(cancellable_);
    }
    const bool ok = client_.openUrl(url, &sink) && client_.sendRequest(cancellable_);
    // Runs on every path, so the next transfer starts with no exchange or URL left over.
    client_.close();
    return ok;
}

bool CHttpDownloader::download2mem(std::string& out, const std::string& url) {
    out.clear();
    CHttpDownload2MemSink sink(out, cancellable_, maxMemoryBody_);
    if (transfer(url, sink))
        return true;
    // Cleared again because the memory sink may already have appended part of the body.
    out.clear();
    return false;
}

bool CHttpDownloader::download2file(const std::string& url, const std::string& path, std::uint64_t maxBytes,
                                    IHttpDownloadSink* progressSink) {
    CHttpDownload2FileSink sink(path, cancellable_, progressSink, maxBytes);
    // transfer can succeed while the commit in onHttpFinish failed, so the sink's result is
    // checked as well.
    return transfer(url, sink) && sink.committed();
}

void CHttpDownloader::cancel() {
    g_cancellable_cancel(cancellable_);
}

void CHttpDownloader::shutdown() {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    g_cancellable_cancel(cancellable_);
}

}  // namespace utility
