#pragma once
// Packages signed without the project's own signer: the openssl command line makes the detached CMS
// signature and the block after it is laid out here byte by byte, so that a reader that agrees with the
// signer only by sharing its mistakes fails.

#include <filesystem>
#include <string>

namespace standin {

// Writes `out`: the bytes of `content`, its DER signature by `key`/`certificate` (PEM files), the 12-byte
// trailer and the magic text. False with the reason in `why` when openssl or a file fails.
bool signWithOpensslTool(const std::filesystem::path& content, const std::filesystem::path& key,
                         const std::filesystem::path& certificate, const std::filesystem::path& out,
                         std::string* why);

// The signed content of the package `package` (the bytes before its signature block) written to `out`;
// false when the package does not end with a block of this layout or a file fails.
bool writePackageContent(const std::filesystem::path& package, const std::filesystem::path& out);

}  // namespace standin
