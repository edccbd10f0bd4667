#pragma once
// Where the programs to install lie inside an installer package: the installer's own bytes, a ustar
// payload, zero padding, and a 24-byte trailer ("MRPKGPL1", payload offset and size as big-endian u64),
// possibly followed by an appended signature (its length in the 12-byte block before the closing magic).
// The payload's entry kInstallKeyEntry, when present, is no program: it names the registry key the
// installer records its folder under, so that each edition's package records its own.

#include <cstdint>

namespace standin {

inline constexpr char kPayloadMagic[] = "MRPKGPL1";
inline constexpr std::uint64_t kPayloadTrailerSize = 24;
inline constexpr char kSignatureMagic[] = "~Module signature appended~\n";
inline constexpr char kInstallKeyEntry[] = "install-key";
// The longest install key an entry may hold.
inline constexpr std::uint64_t kMaxInstallKey = 255;

struct PayloadRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Reads the trailers of the package open at `fd` (`fileSize` bytes); false when the layout does not hold.
bool findPayload(int fd, std::uint64_t fileSize, PayloadRange& range);

}  // namespace standin
