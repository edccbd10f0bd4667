#pragma once
// MRMulCurlDownloader: a large file fetched over libcurl as parallel byte ranges into part files
// "<target>.part<i>", then joined into the target. Part files survive a failed attempt, so the next
// attempt on the same target resumes them. Each part is capped at 20 MiB/s; a part that moves less
// than a byte a second for 60 s ends, and the run's exit flag ends every transfer within a second.
//
// Error codes: -4 URL not usable; per part -100 no handle, -102 transfer failed (libcurl code), -103
// status not 2xx or an answer that is not the range asked for (status); join -31 part file not opened
// or mapped; a part file or the target not opened or written: the local write error (errno), after
// which nothing is tried again.

#include <mutex>
#include <string>

#include "download/segmented/segmented_downloader.h"

class MRMulCurlDownloader : public download::SegmentedDownloader {
  public:
    using MRMultiDownloadItemInfo = download::SegmentPart;

    explicit MRMulCurlDownloader(download::SegmentedRun run);

    // Blocks until the target is assembled (true) or the attempt failed; `error` and `errorDetail` are
    // written only on failure. `resumeFlag` is ignored: part files are always reused when they still
    // belong to the file on the server. Also true when the exit flag came after every part succeeded
    // (the target is then not joined).
    bool downloadFile(const std::string& url, const std::string& path, bool resumeFlag, int& error,
                      int& errorDetail);
    // libcurl's text for the last failed part transfer.
    std::string lastErrorText() const;

  protected:
    void _threadItemDownload(MRMultiDownloadItemInfo* part) override;

  private:
    struct PartSink;
    static std::size_t onPartData(char* data, std::size_t size, std::size_t count, void* sink);

    bool requestFileSize(download::RemoteFile& remote);

    mutable std::mutex errorMutex_;
    std::string lastErrorText_;
};
