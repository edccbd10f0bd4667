/*
 * Reads and writes the fixed tail that follows a package's signature: twelve trailer bytes, then
 * the magic text. parseSignatureTail accepts a trailer only when it is all zero except the id-type
 * byte, reads the length from its last four bytes, and places the signature just before the tail.
 * composeSignatureTail writes the same layout, so its output parses back to the size it was given.
 */
#include "download/signature/signature_block.h"

namespace download {
namespace {

constexpr unsigned char kIdTypePkcs7 = 2;
constexpr std::size_t kIdTypeOffset = 2;
constexpr std::size_t kLengthOffset = 8;

bool refuse(std::string* why, const char* reason) {
    if (why != nullptr)
        *why = reason;
    return false;
}

}  // namespace

std::optional<SignatureBlock> parseSignatureTail(std::string_view tail, std::uint64_t fileSize,
                                                 std::string* why) {
    if (tail.size() != kSignatureTailSize || fileSize < kSignatureTailSize) {
        refuse(why, "file too short for a signature");
        return std::nullopt;
    }
    if (tail.substr(kSignatureTrailerSize) != kSignatureMagic) {
        refuse(why, "no signature magic at the end");
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
    for (std::size_t i = 0; i < kLengthOffset; ++i) {
        const unsigned char expected = i == kIdTypeOffset ? kIdTypePkcs7 : 0;
        if (bytes[i] != expected) {
            refuse(why, "signature trailer is not a CMS one");
            return std::nullopt;
        }
    }
    std::uint32_t length = 0;
    for (std::size_t i = kLengthOffset; i < kSignatureTrailerSize; ++i)
        length = (length << 8) | bytes[i];
    // The subtraction cannot wrap, because the first check already refused a fileSize below the
    // tail size; a zero length is refused as well.
    if (length == 0 || length > kMaxSignatureSize || length > fileSize - kSignatureTailSize) {
        refuse(why, "signature length out of range");
        return std::nullopt;
    }
    return SignatureBlock{fileSize - kSignatureTailSize - length, length};
}

std::string composeSignatureTail(std::uint32_t signatureSize) {
    std::string tail(kSignatureTrailerSize, '\0');
    tail[kIdTypeOffset] = static_cast<char>(kIdTypePkcs7);
    for (std::size_t i = 0; i < 4; ++i)
        tail[kSignatureTrailerSize - 1 - i] = static_cast<char>((signatureSize >> (8 * i)) & 0xff);
    tail += kSignatureMagic;
    return tail;
}

}  // namespace download
