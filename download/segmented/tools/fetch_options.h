#pragma once
// The command line of mirelo-fetch.

#include <cstdint>
#include <optional>
#include <string>

#include "utility/transfer/transfer_rules.h"

namespace fetch {

enum class Method { kPlatformSegmented, kCurlSegmented, kPlatform, kCurl };

struct FetchOptions {
    std::string url;
    std::string out;
    Method method = Method::kPlatformSegmented;
    int parts = -1;  // -1: the downloader chooses
    // The most the single-request clients take of an answer.
    std::uint64_t maxBytes = utility::transfer::kPackageCap;
    bool resume = false;
    bool verbose = false;
};

// Nothing when the arguments are malformed.
std::optional<FetchOptions> parseFetchOptions(int argc, char** argv);

extern const char* const kFetchUsage;

}  // namespace fetch
