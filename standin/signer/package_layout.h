#pragma once
// The stand-in installer package, before its signature block: the installer program's bytes, the
// payload (a ustar archive of the files it installs), zero padding, then a 24-byte trailer: the magic
// "MRPKGPL1", the payload's offset and its size, both big-endian u64. The installer finds the trailer
// at the end of the signed content.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

inline constexpr std::string_view kPackageMagic = "MRPKGPL1";
inline constexpr std::size_t kPackageTrailerSize = 24;

struct PackageTrailer {
    std::uint64_t payloadOffset = 0;
    std::uint64_t payloadSize = 0;
};

std::string composePackageTrailer(const PackageTrailer& trailer);

// The trailer that ends the first `contentSize` bytes of the file open on `fd`; nothing when the magic is
// missing or the payload it names does not lie inside the content before the trailer.
std::optional<PackageTrailer> readPackageTrailer(int fd, std::uint64_t contentSize);

}  // namespace standin
