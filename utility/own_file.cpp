/*
 * Opens a file, then checks its type, owner and size with fstat on the open descriptor, so the
 * checks apply to the very file that is read. readOwnFileCapped and openOwnFileStream both go
 * through openOwnFile.
 */
#include "utility/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/log/log.h"

namespace utility {
namespace {

// errno is set after logging, so the caller sees `error` whatever the logging does to errno.
UniqueFd refuse(const std::string& path, int error, const std::string& why) {
    LOGP("refused to read [ %s ]: %s", path.c_str(), why.c_str());
    errno = error;
    return UniqueFd();
}

bool ownerAllowed(uid_t owner, FileOwners owners) {
    // For example, a root-owned file passes only with kRunningUserOrRoot, and a file owned by any
    // other uid never passes.
    return owner == ::geteuid() || (owners == FileOwners::kRunningUserOrRoot && owner == 0);
}

}  // namespace

UniqueFd openOwnFile(const std::string& path, FileOwners owners, std::size_t maxSize) {
    // O_NONBLOCK: a FIFO planted there must not hang the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // O_NOFOLLOW makes a final link fail with ELOOP, which is logged. Other failures such as
    // ENOENT pass through unlogged, with errno intact.
    if (!fd) {
        const int error = errno;
        if (error == ELOOP)
            return refuse(path, error, "a link");
        errno = error;
        return fd;
    }
    struct stat info {};
    // This is fstat on the descriptor rather than stat on the path, so the file cannot be swapped
    // between the check and the read.
    if (::fstat(fd.get(), &info) != 0)
        return UniqueFd();
    if (S_ISDIR(info.st_mode))
        return refuse(path, EISDIR, "a folder");
    if (!S_ISREG(info.st_mode))
        return refuse(path, EINVAL, "not a regular file");
    if (!ownerAllowed(info.st_uid, owners))
        return refuse(path, EPERM, "owned by uid " + std::to_string(info.st_uid));
    // The default maxSize is the largest size_t, which in effect sets no limit.
    if (static_cast<unsigned long long>(info.st_size) > maxSize)
        return refuse(path, EFBIG, "larger than " + std::to_string(maxSize) + " bytes");
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FileRead readOwnFileCapped(const std::string& path, std::size_t maxSize, FileOwners owners) {
    const UniqueFd fd = openOwnFile(path, owners, maxSize);
    if (!fd) {
        FileRead result;
        result.error = errno;
        return result;
    }
    // The cap is passed again for the read, since the file can grow after the fstat check.
    return readOpenFileCapped(fd.get(), maxSize);
}

FileStream openOwnFileStream(const std::string& path) {
    UniqueFd fd = openOwnFile(path);
    FileStream stream(fd ? ::fdopen(fd.get(), "rb") : nullptr);
    // The FILE owns the descriptor only once fdopen has succeeded. If fdopen fails, `fd` still
    // closes it.
    if (stream)
        fd.release();
    return stream;
}

}  // namespace utility
