#include "report/telemetry_signature.h"

#include "utility/md5.h"

namespace report {
namespace {

constexpr std::size_t kSignatureLength = 8;
constexpr std::size_t kShortestUsableDigest = 16;

}  // namespace

std::string telemetryDigest(std::string_view salt, long long timestamp, std::size_t eventCount,
                            long long multiplier) {
    std::string input(salt);
    input += std::to_string(timestamp);
    input += std::to_string(static_cast<long long>(eventCount) * multiplier);
    return utility::md5Hex(input);
}

std::string telemetrySignature(std::string_view digest) {
    if (digest.size() < kShortestUsableDigest)
        return {};
    return std::string(digest.substr(digest.size() - kSignatureLength));
}

}  // namespace report
