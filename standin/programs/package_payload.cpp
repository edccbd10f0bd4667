/*
 * Locates the embedded payload of an installer package by reading backwards from the end of the
 * file. contentEnd first steps over an appended signature block when the closing magic is present.
 * findPayload then reads the 24-byte payload trailer just before that point and checks the offset
 * and size it gives. All reads go through preadFull at absolute offsets.
 */
#include "standin/programs/package_payload.h"

#include <cstring>

#include "utility/unique_fd.h"

namespace standin {
namespace {

// The magic's length without its terminating NUL, which is how it sits in the file.
constexpr std::uint64_t kSignatureMagicSize = sizeof(kSignatureMagic) - 1;
constexpr std::uint64_t kSignatureInfoSize = 12;

// Reads `count` bytes, most significant first; for example, bytes 01 02 give 258.
std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The end of the signed content: before an appended signature when there is one.
bool contentEnd(int fd, std::uint64_t fileSize, std::uint64_t& end) {
    end = fileSize;
    if (fileSize < kSignatureMagicSize + kSignatureInfoSize)
        return true;
    char magic[kSignatureMagicSize];
    if (utility::preadFull(fd, magic, sizeof magic, static_cast<off_t>(fileSize - kSignatureMagicSize)) !=
        static_cast<ssize_t>(sizeof magic))
        return false;
    if (std::memcmp(magic, kSignatureMagic, sizeof magic) != 0)
        return true;
    unsigned char info[kSignatureInfoSize];
    const std::uint64_t infoAt = fileSize - kSignatureMagicSize - kSignatureInfoSize;
    if (utility::preadFull(fd, info, sizeof info, static_cast<off_t>(infoAt)) !=
        static_cast<ssize_t>(sizeof info))
        return false;
    // The signature's length is the last 4 bytes of the 12-byte block. Example: fileSize 1000
    // gives infoAt 960, and a length of 200 puts the content end at 760.
    const std::uint64_t signatureSize = bigEndian(info + 8, 4);
    if (signatureSize > infoAt)
        return false;
    end = infoAt - signatureSize;
    return true;
}

}  // namespace

bool findPayload(int fd, std::uint64_t fileSize, PayloadRange& range) {
    std::uint64_t end = 0;
    if (!contentEnd(fd, fileSize, end) || end < kPayloadTrailerSize)
        return false;
    unsigned char trailer[kPayloadTrailerSize];
    const std::uint64_t trailerAt = end - kPayloadTrailerSize;
    if (utility::preadFull(fd, trailer, sizeof trailer, static_cast<off_t>(trailerAt)) !=
            static_cast<ssize_t>(sizeof trailer) ||
        std::memcmp(trailer, kPayloadMagic, 8) != 0)
        return false;
    range.offset = bigEndian(trailer + 8, 8);
    range.size = bigEndian(trailer + 16, 8);
    // Checks size against the room left after offset rather than computing offset + size, so huge
    // values cannot wrap past the trailer.
    return range.offset <= trailerAt && range.size <= trailerAt - range.offset;
}

}  // namespace standin
