/*
 * Carries out the profile lookups' transfers and picks where their images are stored.
 * fetchDocument and downloadImage hand runFallbackChain two steps over the same URL: first the
 * platform downloader from Transfers, then a fresh libcurl client. postWithRetry reuses one
 * libcurl client for all its attempts. Every libcurl call gets the Transfers cancel flag.
 */
#include "config/profile/profile_requests.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "base/log/log.h"
#include "config/profile/safe_file_name.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/transfer/fallback_chain.h"
#include "utility/ufile.h"

namespace config::profile {
namespace {

using utility::transfer::runFallbackChain;
using utility::transfer::Stack;

constexpr int kPostAttempts = 2;
constexpr auto kPostRetryPause = std::chrono::milliseconds(200);
// A service that never answers must not hold the configuration thread.
constexpr long kPostTimeoutMs = 15000;
// Smaller answers are error pages, not images.
constexpr std::uint64_t kSmallestCurlImage = 5120;

}  // namespace

bool fetchDocument(const Transfers& transfers, const std::string& url, std::string& out) {
    const bool fetched = runFallbackChain(
        "config::profile::fetchDocument", {{Stack::kPlatform, url}, {Stack::kCurl, url}},
        {[&](const std::string& from) { return transfers.documents.download2mem(out, from); },
         [&](const std::string& from) {
             // The platform step may have left partial bytes in out; clearing them keeps the
             // libcurl body from being appended to them.
             out.clear();
             return MRCurlDownloader().downloadMemory(from, {}, out, &transfers.cancel);
         }});
    // A failed chain leaves out empty rather than holding a partial body.
    if (!fetched)
        out.clear();
    return fetched;
}

bool postWithRetry(const Transfers& transfers, const char* tag, const std::string& url,
                   const std::string& body, std::string& out) {
    MRCurlDownloader curl;
    // The cancel flag is checked before each attempt, so setting it skips any attempt not yet
    // begun.
    for (int attempt = 0; attempt < kPostAttempts && !transfers.cancel.load(); ++attempt) {
        out.clear();
        const bool posted =
            curl.postRequest(body, url, {}, out, CurlPostLimits{kPostTimeoutMs, &transfers.cancel});
        LOGT(tag, "ret:%s", out.c_str());
        if (posted)
            return true;
        // Whatever a failed attempt wrote is dropped before the pause.
        out.clear();
        std::this_thread::sleep_for(kPostRetryPause);
    }
    return false;
}

bool downloadImage(const Transfers& transfers, const std::string& url, const std::string& path) {
    const bool fetched =
        runFallbackChain("config::profile::downloadImage", {{Stack::kPlatform, url}, {Stack::kCurl, url}},
                         {[&](const std::string& from) {
                              return transfers.images.download2file(from, path, utility::transfer::kImageCap);
                          },
                          [&](const std::string& from) {
                              // Only the libcurl step checks the size. A 5120-byte file counts as
                              // failed and a 5121-byte file passes; a failed size read also fails
                              // the step.
                              std::uint64_t size = 0;
                              return MRCurlDownloader().downloadFile(
                                         path, from, {}, utility::transfer::kImageCap, &transfers.cancel) &&
                                     utility::ufile::getFileSize(path, size) && size > kSmallestCurlImage;
                          }});
    // Removes what a failing step wrote, so a later reader never takes a partial file or an error
    // page for an image.
    if (!fetched)
        utility::ufile::removeFile(path);
    return fetched;
}

std::string profileImagePath(const std::string& openId, const char* suffix) {
    const std::string folder = utility::ufile::getAppDataDirWithSlash() + "mrdownloader/";
    // A folder that cannot be made is only logged; the path is still returned.
    if (!utility::ufile::makeDir(folder))
        LOGP("make dir failed! %s", folder.c_str());
    return folder + neutralisedFileName(openId) + suffix;
}

}  // namespace config::profile
