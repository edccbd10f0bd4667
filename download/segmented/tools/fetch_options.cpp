/*
 * Turns mirelo-fetch's argv into FetchOptions, walking the arguments once and refusing the whole
 * line at the first malformed one.
 */
#include "download/segmented/tools/fetch_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace fetch {

const char* const kFetchUsage =
    "usage: mirelo-fetch --url URL --out FILE [--method platform-segmented|curl-segmented|platform|curl]\n"
    "                    [--parts N] [--max-bytes N] [--resume] [--verbose]\n";

std::optional<FetchOptions> parseFetchOptions(int argc, char** argv) {
    FetchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        // --resume and --verbose take no value; every other name consumes the next argument.
        if (name == "--resume") {
            options.resume = true;
            continue;
        }
        if (name == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        // The next argument is taken as it stands, so "--url --resume" sets the URL to "--resume".
        // A repeated option keeps its last value.
        const std::string value = argv[++i];
        if (name == "--url") {
            options.url = value;
        } else if (name == "--out") {
            options.out = value;
        } else if (name == "--parts") {
            char* end = nullptr;
            const long parts = std::strtol(value.c_str(), &end, 10);
            // An empty value leaves end at the string's terminator with parts 0, which the lower
            // bound rejects; "8x", "0" and "65" are rejected too.
            if (*end != '\0' || parts < 1 || parts > 64)
                return std::nullopt;
            options.parts = static_cast<int>(parts);
        } else if (name == "--max-bytes") {
            char* end = nullptr;
            // errno is cleared first so that ERANGE can only come from this conversion.
            errno = 0;
            const unsigned long long bytes = std::strtoull(value.c_str(), &end, 10);
            // strtoull would wrap a leading minus into a huge value, hence the explicit check of
            // the first character.
            if (value.empty() || value[0] == '-' || *end != '\0' || errno == ERANGE || bytes == 0)
                return std::nullopt;
            options.maxBytes = bytes;
        } else if (name == "--method") {
            if (value == "platform-segmented")
                options.method = Method::kPlatformSegmented;
            else if (value == "curl-segmented")
                options.method = Method::kCurlSegmented;
            else if (value == "platform")
                options.method = Method::kPlatform;
            else if (value == "curl")
                options.method = Method::kCurl;
            else
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Both the URL and the output path are required; the method, parts and byte cap have defaults.
    if (options.url.empty() || options.out.empty())
        return std::nullopt;
    return options;
}

}  // namespace fetch
