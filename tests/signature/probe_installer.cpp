// A stand-in installer for the tests: writes the payload of the package it was started from (found
// through /proc/self/exe) to its standard output.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "download/signature/signature_block.h"
#include "standin/signer/package_layout.h"
#include "utility/unique_fd.h"

// Exits 0 only when the whole payload has reached standard output; each failed step along the way
// exits 1.
int main() {
    const utility::UniqueFd self = utility::openRegularFile("/proc/self/exe", O_RDONLY);
    struct stat info {};
    // The file must hold at least the fixed-size signature tail, so a shorter file, a failed open
    // or a failed stat stops here before any read.
    if (!self || ::fstat(self.get(), &info) != 0 ||
        info.st_size < static_cast<off_t>(download::kSignatureTailSize))
        return 1;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string tail(download::kSignatureTailSize, '\0');
    // A short read counts as failure, since parseSignatureTail needs the complete tail taken from
    // the very end of the file.
    if (utility::preadFull(self.get(), tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) !=
        static_cast<ssize_t>(tail.size()))
        return 1;
    // The file size lets the tail locate where the signed content ends; the package trailer is
    // looked up only inside that content, and not at all when the tail is refused.
    const auto block = download::parseSignatureTail(tail, size);
    const auto trailer = block ? standin::readPackageTrailer(self.get(), block->contentSize) : std::nullopt;
    if (!trailer)
        return 1;
    // A partial copy fails the comparison below, so a truncated payload is never reported as
    // success.
    const long long copied = utility::copyFull(self.get(), static_cast<off_t>(trailer->payloadOffset),
                                               STDOUT_FILENO, trailer->payloadSize);
    return copied == static_cast<long long>(trailer->payloadSize) ? 0 : 1;
}
