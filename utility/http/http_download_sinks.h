#pragma once
// The downloader's two ready-made client sinks: the body into a byte string, or into a file with
// progress.

#include <cstddef>
#include <cstdint>
#include <string>

#include "utility/atomic_file.h"
#include "utility/http/http_client.h"
#include "utility/http/http_downloader.h"

namespace utility {

// Accepts 2xx answers of at most `maxBody` bytes; stops when `stop` is cancelled.
class CHttpDownload2MemSink : public CHttpClient::IHttpClientSink {
  public:
    CHttpDownload2MemSink(std::string& out, GCancellable* stop, size_t maxBody);

    void onHttpError(int, int) override {}
    bool onHttpRecvHeader(int64_t contentLength, int status) override;
    bool onHttpRecvData(const char* data, size_t length) override;
    void onHttpFinish() override {}

  private:
    std::string& out_;
    GCancellable* stop_;
    size_t maxBody_;
};

// Starts the file only once a 2xx status has arrived and puts it in place only when the body is whole;
// reports each chunk to the progress sink. Takes at most `maxBytes` of the body.
class CHttpDownload2FileSink : public CHttpClient::IHttpClientSink {
  public:
    // Stand-in total for the progress display when the answer carries no length.
    static constexpr int64_t kNominalTotal = 10485760;

    CHttpDownload2FileSink(const std::string& path, GCancellable* stop,
                           CHttpDownloader::IHttpDownloadSink* progressSink, std::uint64_t maxBytes);
    CHttpDownload2FileSink(const CHttpDownload2FileSink&) = delete;
    CHttpDownload2FileSink& operator=(const CHttpDownload2FileSink&) = delete;

    void onHttpError(int code, int detail) override;
    bool onHttpRecvHeader(int64_t contentLength, int status) override;
    bool onHttpRecvData(const char* data, size_t length) override;
    void onHttpFinish() override;
    // True once the whole body is in place at the path.
    bool committed() const { return committed_; }

  private:
    AtomicFile file_;
    bool committed_ = false;
    std::string path_;
    GCancellable* stop_;
    CHttpDownloader::IHttpDownloadSink* progressSink_;
    std::uint64_t maxBytes_;
    int64_t received_ = 0;
    int64_t total_ = 0;
    int errorCode_ = 9999;
    int errorDetail_ = 0;
};

}  // namespace utility
