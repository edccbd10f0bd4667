/*
 * Builds a batch digest from the salt, the timestamp and an exact decimal product, and cuts the
 * signature from that digest.
 */
#include "report/telemetry_signature.h"

#include "utility/md5.h"

namespace report {
namespace {

constexpr std::size_t kSignatureLength = 8;
constexpr std::size_t kShortestUsableDigest = 16;

// The product in 128 bits, where a 64-bit count times a 64-bit multiplier always fits.
std::string productText(std::size_t count, long long multiplier) {
    // The sign is added only for a nonzero product, so a count of 0 gives "0", never "-0".
    const bool negative = multiplier < 0 && count != 0;
    // Negating as unsigned gives the magnitude even of the most negative long long.
    const unsigned __int128 magnitude = static_cast<unsigned __int128>(count) *
                                        (multiplier < 0 ? 0 - static_cast<unsigned long long>(multiplier)
                                                        : static_cast<unsigned long long>(multiplier));
    std::string digits;
    // Runs at least once, so a zero product still yields one digit. For example, 3 and -7 give
    // "-21".
    for (unsigned __int128 rest = magnitude; digits.empty() || rest != 0; rest /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    return negative ? "-" + digits : digits;
}

}  // namespace

std::string telemetryDigest(std::string_view salt, long long timestamp, std::size_t eventCount,
                            long long multiplier) {
    std::string input(salt);
    input += std::to_string(timestamp);
    input += productText(eventCount, multiplier);
    return utility::md5Hex(input);
}

std::string telemetrySignature(std::string_view digest) {
    if (digest.size() < kShortestUsableDigest)
        return {};
    // The last 8 of the digest's 32 hex characters.
    return std::string(digest.substr(digest.size() - kSignatureLength));
}

}  // namespace report
