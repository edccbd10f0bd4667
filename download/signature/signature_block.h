#pragma once
// The signature block appended to a package, in the layout of signed kernel modules: the content, a
// detached DER CMS signature, a 12-byte trailer (algorithm, hash, id type, signer and key id lengths,
// three pad bytes, the signature length as a big-endian u32), then the magic text. Only the CMS form
// is used: every field but the id type and the length stays zero.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace download {

inline constexpr std::string_view kSignatureMagic = "~Module signature appended~\n";
inline constexpr std::size_t kSignatureTrailerSize = 12;
// The trailer and the magic: the bytes a reader takes from the end of the file first.
inline constexpr std::size_t kSignatureTailSize = kSignatureTrailerSize + kSignatureMagic.size();
// A CMS signature with a short certificate chain is a few KiB; anything near this is not one.
inline constexpr std::uint32_t kMaxSignatureSize = 64 * 1024;

struct SignatureBlock {
    std::uint64_t contentSize = 0;    // the signed bytes, from the start of the file
    std::uint32_t signatureSize = 0;  // the DER signature right after them
};

// Reads the tail (the last kSignatureTailSize bytes of a file of `fileSize` bytes). Nothing when the
// magic is missing, a field is not what a CMS block holds, or the lengths do not fit the file; `why`
// then says which.
std::optional<SignatureBlock> parseSignatureTail(std::string_view tail, std::uint64_t fileSize,
                                                 std::string* why = nullptr);

// The trailer and magic that follow a signature of `signatureSize` bytes.
std::string composeSignatureTail(std::uint32_t signatureSize);

}  // namespace download
