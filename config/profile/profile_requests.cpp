#include "config/profile/profile_requests.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "base/log/log.h"
#include "config/profile/safe_file_name.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/ufile.h"

namespace config::profile {
namespace {

constexpr int kPostAttempts = 2;
constexpr auto kPostRetryPause = std::chrono::milliseconds(200);
// A service that never answers must not hold the configuration thread.
constexpr long kPostTimeoutMs = 15000;
// Smaller answers are error pages, not images.
constexpr std::uint64_t kSmallestCurlImage = 5120;

}  // namespace

bool fetchDocument(const Transfers& transfers, const std::string& url, std::string& out) {
    if (transfers.documents.download2mem(out, url))
        return true;
    out.clear();
    MRCurlDownloader curl;
    if (curl.downloadMemory(url, {}, out, &transfers.cancel))
        return true;
    out.clear();
    return false;
}

bool postWithRetry(const Transfers& transfers, const char* tag, const std::string& url,
                   const std::string& body, std::string& out) {
    MRCurlDownloader curl;
    for (int attempt = 0; attempt < kPostAttempts && !transfers.cancel.load(); ++attempt) {
        out.clear();
        const bool posted =
            curl.postRequest(body, url, {}, out, CurlPostLimits{kPostTimeoutMs, &transfers.cancel});
        LOGT(tag, "ret:%s", out.c_str());
        if (posted)
            return true;
        out.clear();
        std::this_thread::sleep_for(kPostRetryPause);
    }
    return false;
}

bool downloadImage(const Transfers& transfers, const std::string& url, const std::string& path) {
    if (transfers.images.download2file(url, path, utility::transfer::kImageCap))
        return true;
    MRCurlDownloader curl;
    std::uint64_t size = 0;
    if (curl.downloadFile(path, url, {}, utility::transfer::kImageCap, &transfers.cancel) &&
        utility::ufile::getFileSize(path, size) && size > kSmallestCurlImage)
        return true;
    utility::ufile::removeFile(path);
    return false;
}

std::string profileImagePath(const std::string& openId, const char* suffix) {
    const std::string folder = utility::ufile::getAppDataDirWithSlash() + "mrdownloader/";
    if (!utility::ufile::makeDir(folder))
        LOGP("make dir failed! %s", folder.c_str());
    return folder + neutralisedFileName(openId) + suffix;
}

}  // namespace config::profile
