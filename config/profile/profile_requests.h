#pragma once
// The requests of the profile lookups: each tries the platform HTTP stack first and libcurl second, or
// posts with libcurl up to twice. Each transfer ends within its client's time-outs.

#include <string>

namespace config::profile {

// GET `url` into `out`; empty when both clients failed.
bool fetchDocument(const std::string& url, std::string& out);

// POSTs the JSON `body` up to twice, 200 ms apart, logging "ret:%s" under `tag` after each attempt.
// `out` is empty when both failed.
bool postWithRetry(const char* tag, const std::string& url, const std::string& body, std::string& out);

// Downloads the image at `url` to `path` (replacing a file there). A libcurl download counts only when
// the file is larger than 5120 bytes. A failed download leaves no file.
bool downloadImage(const std::string& url, const std::string& path);

// AppData + "/mrdownloader/" + the OpenID (made safe as a file name) + `suffix`; creates the folder.
std::string profileImagePath(const std::string& openId, const char* suffix);

}  // namespace config::profile
