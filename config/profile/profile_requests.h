#pragma once
// The requests of the profile lookups: each tries the platform HTTP stack first and libcurl second, or
// posts with libcurl up to twice. Each transfer ends within its client's time-outs.

#include <atomic>
#include <string>

#include "utility/http/http_downloader.h"

namespace config::profile {

// What the configuration thread's transfers go through: the model's platform downloaders, which
// shutdown cancels, and the exit flag that ends libcurl transfers and keeps later ones from starting.
struct Transfers {
    utility::CHttpDownloader& documents;
    utility::CHttpDownloader& images;
    const std::atomic<bool>& cancel;
};

// GET `url` into `out`; empty when both clients failed.
bool fetchDocument(const Transfers& transfers, const std::string& url, std::string& out);

// POSTs the JSON `body` up to twice, 200 ms apart, logging "ret:%s" under `tag` after each attempt.
// `out` is empty when both failed.
bool postWithRetry(const Transfers& transfers, const char* tag, const std::string& url,
                   const std::string& body, std::string& out);

// Downloads the image at `url` to `path` (replacing a file there). A libcurl download counts only when
// the file is larger than 5120 bytes. A failed download leaves no file. Nothing starts once the exit
// flag is set.
bool downloadImage(const Transfers& transfers, const std::string& url, const std::string& path);

// AppData + "/mrdownloader/" + the OpenID (made safe as a file name) + `suffix`; creates the folder.
std::string profileImagePath(const std::string& openId, const char* suffix);

}  // namespace config::profile
