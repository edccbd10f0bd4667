#pragma once
// The command line of mirelo-fetch.

#include <optional>
#include <string>

namespace fetch {

enum class Method { kPlatformSegmented, kCurlSegmented, kPlatform, kCurl };

struct FetchOptions {
    std::string url;
    std::string out;
    Method method = Method::kPlatformSegmented;
    int parts = -1;  // -1: the downloader chooses
    bool resume = false;
    bool verbose = false;
};

// Nothing when the arguments are malformed.
std::optional<FetchOptions> parseFetchOptions(int argc, char** argv);

extern const char* const kFetchUsage;

}  // namespace fetch
