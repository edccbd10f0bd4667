#include "download/signature/sealed_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace download {
namespace {

// Asks for an executable memfd where the kernel knows the flag (6.3 and later), so a system that
// makes memfds non-executable by default still runs the package.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

utility::UniqueFd fail(std::string* why, const char* reason) {
    if (why != nullptr)
        *why = std::string(reason) + ": " + std::strerror(errno);
    return utility::UniqueFd();
}

}  // namespace

utility::UniqueFd sealedCopy(int source, std::uint64_t maxSize, std::string* why) {
    struct stat info {};
    if (::fstat(source, &info) != 0)
        return fail(why, "cannot read the package size");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxSize) {
        errno = EFBIG;
        return fail(why, "package too large");
    }
    utility::UniqueFd copy(::memfd_create("mirelo-package", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC));
    if (!copy && errno == EINVAL)
        copy.reset(::memfd_create("mirelo-package", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!copy)
        return fail(why, "cannot create the package copy");
    // A file cut short while being copied: the copy holds what there was, and the check decides.
    if (utility::copyFull(source, 0, copy.get(), size) < 0)
        return fail(why, "cannot copy the package");
    if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return fail(why, "cannot seal the package copy");
    return copy;
}

}  // namespace download
