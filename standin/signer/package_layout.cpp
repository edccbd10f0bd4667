/*
 * Writes and reads the 24-byte package trailer: the magic followed by two big-endian 64-bit
 * numbers. readPackageTrailer accepts a trailer only if it has the magic and its payload range
 * lies entirely inside the content before the trailer.
 */
#include "standin/signer/package_layout.h"

#include "utility/unique_fd.h"

namespace standin {
namespace {

// Writes the most significant byte first: 0x0102 becomes six zero bytes followed by 0x01 and 0x02.
void putBigEndian(std::string& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The inverse of putBigEndian; the callers here always pass exactly 8 bytes.
std::uint64_t getBigEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (const char byte : bytes)
        value = (value << 8) | static_cast<unsigned char>(byte);
    return value;
}

}  // namespace

std::string composePackageTrailer(const PackageTrailer& trailer) {
    std::string out(kPackageMagic);
    putBigEndian(out, trailer.payloadOffset);
    putBigEndian(out, trailer.payloadSize);
    return out;
}

std::optional<PackageTrailer> readPackageTrailer(int fd, std::uint64_t contentSize) {
    std::string bytes(kPackageTrailerSize, '\0');
    // Reads the last 24 bytes of the given content length, not of the file's actual size. Content
    // shorter than the trailer, or a short read, yields nothing.
    if (contentSize < kPackageTrailerSize ||
        utility::preadFull(fd, bytes.data(), bytes.size(),
                           static_cast<off_t>(contentSize - kPackageTrailerSize)) !=
            static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    const std::string_view view(bytes);
    if (view.substr(0, kPackageMagic.size()) != kPackageMagic)
        return std::nullopt;
    // The two numbers follow the 8-byte magic, at offsets 8 and 16.
    const PackageTrailer trailer{getBigEndian(view.substr(8, 8)), getBigEndian(view.substr(16, 8))};
    const std::uint64_t limit = contentSize - kPackageTrailerSize;
    // The second test subtracts rather than adds, so offset + size cannot overflow. For example,
    // with limit 100, offset 90 and size 20, the trailer is refused because 20 > 10.
    if (trailer.payloadOffset > limit || trailer.payloadSize > limit - trailer.payloadOffset)
        return std::nullopt;
    return trailer;
}

}  // namespace standin
