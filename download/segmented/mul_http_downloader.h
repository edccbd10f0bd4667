#pragma once
// MRMulHttpDownloader: the segmented download of MRMulCurlDownloader over the desktop's own HTTP stack
// (libsoup, synchronous, one session per part), sharing no transfer code with libcurl. Every wait on
// the network ends after 60 s, and the run's exit flag ends every transfer within a second.
//
// Error codes: size request -2 (no answer: the GError code; an answer not 2xx: its status); per part -4
// URL not usable, -5 no connection, -7 request failed, -9 status not 2xx or an answer that is not the
// range asked for (status), -11 read failed, stalled or the body ended early; join -21 part file not
// opened or mapped; a part file or the target not opened or written: the local write error (errno),
// after which nothing is tried again.

#include <cstdint>
#include <string>

#include "download/segmented/segmented_downloader.h"

typedef struct _GCancellable GCancellable;

class MRMulHttpDownloader : public download::SegmentedDownloader {
  public:
    using MRMultiDownloadItemInfo = download::SegmentPart;

    explicit MRMulHttpDownloader(download::SegmentedRun run);
    ~MRMulHttpDownloader() override;

    // As MRMulCurlDownloader::downloadFile; `resumeFlag` false discards the part files first. Any size
    // above 0 is accepted.
    bool downloadFile(const std::string& url, const std::string& path, bool resumeFlag, int& error,
                      int& errorDetail);
    // The size the server announces for `url` (its Content-Length, 0 when it has none); false with -2
    // and the GError code when no answer came.
    bool getFileSize(const std::string& url, std::uint64_t& size, int& error, int& errorDetail);

  protected:
    void _threadItemDownload(MRMultiDownloadItemInfo* part) override;
    void cancelTransfers() override;

  private:
    GCancellable* cancellable_;
    std::string validator_;
};
