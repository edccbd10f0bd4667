/*
 * Reads whole files into memory under a size cap that still holds if the file grows during the
 * read. Also finds the running executable's path, giving the AppImage path when the binary lies
 * inside its AppDir. readFileCapped opens the file with openRegularFile and hands the descriptor
 * to readOpenFileCapped. Errors come back as an errno value in FileRead.
 */
#include "utility/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "utility/unique_fd.h"

namespace utility {
namespace {

constexpr std::size_t kGrowStep = 4096;
constexpr std::size_t kLongestPath = 65536;

// readlink neither terminates nor reports truncation, so a result that fills the whole buffer may
// be cut off: the buffer starts at 256 bytes and doubles on each retry, giving up at 65536.
std::string readLink(const char* path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path, target.data(), target.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        if (target.size() >= kLongestPath)
            return {};
        target.resize(target.size() * 2);
    }
}

}  // namespace

FileRead readFileCapped(const std::string& path, std::size_t maxSize) {
    const UniqueFd fd = openRegularFile(path, O_RDONLY);
    if (!fd) {
        FileRead result;
        struct stat info {};
        // An EINVAL is reported as EISDIR when stat shows the path is a directory.
        result.error =
            errno == EINVAL && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : errno;
        return result;
    }
    return readOpenFileCapped(fd.get(), maxSize);
}

FileRead readOpenFileCapped(int fd, std::size_t maxSize) {
    FileRead result;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = errno;
        return result;
    }
    // The stat size is checked first, so a file already over the cap fails with EFBIG before any
    // read.
    if (static_cast<unsigned long long>(info.st_size) > maxSize) {
        result.error = EFBIG;
        return result;
    }
    // The file may grow while it is read: read on up to one byte past the cap, to see it.
    std::string& bytes = result.bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > maxSize)
                break;
            // The buffer grows 4096 bytes at a time but never past maxSize + 1, the one extra byte
            // that shows the cap was passed. E.g. maxSize 10000 and stat size 9000: after 9000
            // bytes it grows to 10001, and a read that fills it leads to EFBIG.
            bytes.resize(std::min(maxSize + 1, bytes.size() + kGrowStep));
        }
        const ssize_t n = readFull(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            result.error = errno;
            bytes.clear();
            return result;
        }
        done += static_cast<std::size_t>(n);
        // A read that leaves the buffer unfilled ends the loop; a filled buffer goes round again
        // to grow or to stop at the cap.
        if (done < bytes.size())
            break;
    }
    bytes.resize(done);
    // The content is dropped, so a caller never receives a truncated file.
    if (done > maxSize) {
        bytes.clear();
        result.error = EFBIG;
    }
    return result;
}

std::string ownExecutablePath() {
    const std::string path = readLink("/proc/self/exe");
    const char* appImage = std::getenv("APPIMAGE");
    const char* appDir = std::getenv("APPDIR");
    // The AppImage path is returned only when the binary lies under $APPDIR/ and both variables
    // are absolute. Otherwise the result is the /proc/self/exe target, which is empty if readlink
    // failed.
    if (!path.empty() && appImage && appDir && appImage[0] == '/' && appDir[0] == '/' &&
        path.starts_with(std::string(appDir) + "/"))
        return appImage;
    return path;
}

}  // namespace utility
