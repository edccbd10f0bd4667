/*
 * Builds and takes apart signed packages laid out as content, DER signature, 12-byte trailer and
 * closing magic. Signing runs openssl cms into a temporary file beside out, reads the result back,
 * removes the file and writes the four parts. writePackageContent reads the signature size from
 * the trailer to recover the content.
 */
#include "standin/services/harness/openssl_signing.h"

#include <fstream>
#include <iterator>

#include "standin/services/harness/run_command.h"
#include "standin/services/harness/temp_folder.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "~Module signature appended~\n";
constexpr std::size_t kTrailer = 12;

// Algorithm, hash, id type (2: CMS), signer and key id lengths, three pad bytes, then the signature's
// length as a big-endian u32.
std::string trailer(std::uint32_t signatureSize) {
    // Eight fixed bytes plus the four size bytes make up the 12-byte trailer.
    std::string bytes{0, 0, 2, 0, 0, 0, 0, 0};
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((signatureSize >> shift) & 0xff);
    return bytes;
}

}  // namespace

bool signWithOpensslTool(const fs::path& content, const fs::path& key, const fs::path& certificate,
                         const fs::path& out, std::string* why) {
    // The signature goes to out with ".der" appended and is removed once it has been read.
    const fs::path signature = out.string() + ".der";
    const int status =
        runCommand({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-in", content.string(),
                    "-signer", certificate.string(), "-inkey", key.string(), "-out", signature.string()});
    if (status != 0) {
        *why = "openssl cms -sign ended with status " + std::to_string(status);
        return false;
    }
    const std::string der = readFile(signature);
    fs::remove(signature);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << readFile(content) << der << trailer(static_cast<std::uint32_t>(der.size())) << kMagic;
    if (der.empty() || !file.flush()) {
        *why = "cannot write " + out.string();
        return false;
    }
    return true;
}

bool writePackageContent(const fs::path& package, const fs::path& out) {
    const std::string bytes = readFile(package);
    const std::size_t tail = kTrailer + kMagic.size();
    if (bytes.size() < tail || bytes.compare(bytes.size() - kMagic.size(), kMagic.size(), kMagic) != 0)
        return false;
    std::uint32_t signatureSize = 0;
    // The size is the last 4 bytes of the trailer, just before the magic, read most significant
    // first.
    for (std::size_t i = bytes.size() - kMagic.size() - 4; i < bytes.size() - kMagic.size(); ++i)
        signatureSize = (signatureSize << 8) | static_cast<unsigned char>(bytes[i]);
    if (bytes.size() < tail + signatureSize)
        return false;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    // Example: a 1000-byte package with a 200-byte signature gives a tail of 40 and writes the
    // first 760 bytes.
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size() - tail - signatureSize));
    return static_cast<bool>(file.flush());
}

}  // namespace standin
