/*
 * Checks the MD5 hex helper against known digests, then the telemetry digest and signature built
 * on it. The digest is expected to equal the MD5 of three pieces of decimal text joined together:
 * the salt, the timestamp, and the count times the multiplier. The signature is then cut from a
 * digest's hex text.
 */
#include "report/telemetry_signature.h"
#include "utility/md5.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(TelemetrySignatureTest, Md5MatchesTheReferenceVectors) {
    // These are the well-known MD5 digests of the empty string, "abc" and eighty digits, so any
    // error in padding or in block handling shows here.
    EXPECT_EQ(utility::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(utility::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(
        utility::md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(TelemetrySignatureTest, DigestCoversSaltTimestampAndScaledCount) {
    // 3 × 7 gives "21", so the hashed text is the salt, then "1700000000123", then "21", with no
    // separators.
    EXPECT_EQ(report::telemetryDigest("0123456789abcdefghi", 1700000000123, 3, 7),
              utility::md5Hex("0123456789abcdefghi"
                              "1700000000123"
                              "21"));
    // The product is exact however large the count and the multiplier.
    const struct {
        std::size_t count;
        long long multiplier;
        const char* product;
    } products[] = {
        {4, LLONG_MAX, "36893488147419103228"},
        {SIZE_MAX, LLONG_MAX, "170141183460469231704017187605319778305"},
        {3, 1LL << 62, "13835058055282163712"},
        {0, LLONG_MAX, "0"},
    };
    // 4 × LLONG_MAX and SIZE_MAX × LLONG_MAX both exceed 64 bits, so the digest must multiply in
    // wider arithmetic than long long. A zero count must still give "0" rather than empty text.
    for (const auto& p : products)
        EXPECT_EQ(report::telemetryDigest("0123456789abcdefghi", 5, p.count, p.multiplier),
                  utility::md5Hex(std::string("0123456789abcdefghi5") + p.product))
            << p.product;
    // The signature keeps the last eight of the 32 hex characters; a 15-character input gives an
    // empty signature.
    EXPECT_EQ(report::telemetrySignature("900150983cd24fb0d6963f7d28e17f72"), "28e17f72");
    EXPECT_EQ(report::telemetrySignature("0123456789abcde"), "");
}

}  // namespace
