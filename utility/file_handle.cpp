/*
 * Owns one POSIX descriptor plus the size fstat reported when it was opened. Every open mode goes
 * through openWith, which closes any earlier descriptor, opens without blocking, accepts only
 * regular files and then restores blocking mode. Moves transfer both fields and leave the source
 * invalid; with copying deleted, only one object ever closes a given descriptor. read and write
 * loop over short transfers and EINTR.
 */
#include "utility/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace utility {

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // The self-move guard keeps close() from shutting the descriptor that is about to be taken.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool FileHandle::openWith(const std::string& path, int flags) {
    close();
    // Non-blocking so that a FIFO cannot hang the open; regular files ignore the flag.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0)
        return false;
    struct stat st {};
    // A directory yields EISDIR and any other type that is not a regular file, such as a FIFO,
    // device or socket, yields EINVAL; errno is set again after close(), which may change it.
    const int err = ::fstat(fd_, &st) != 0 ? errno
                    : S_ISDIR(st.st_mode)  ? EISDIR
                    : S_ISREG(st.st_mode)  ? 0
                                           : EINVAL;
    if (err != 0) {
        close();
        errno = err;
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    // For create() the file was just emptied, so this is 0.
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool FileHandle::openForRead(const std::string& path) {
    return openWith(path, O_RDONLY);
}

bool FileHandle::openForUpdate(const std::string& path, bool create) {
    return openWith(path, O_RDWR | (create ? O_CREAT : 0));
}

bool FileHandle::create(const std::string& path) {
    return openWith(path, O_RDWR | O_CREAT | O_TRUNC);
}

size_t FileHandle::read(void* buffer, size_t count) {
    if (fd_ < 0 || !buffer)
        return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A failure part way through returns 0 even when earlier chunks were read.
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool FileHandle::write(const void* buffer, size_t count) {
    if (fd_ < 0 || (!buffer && count))
        return false;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FileHandle::seekToEnd() {
    // The test is on the new position, so on an empty file the result is false even though the
    // seek worked.
    return fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) > 0;
}

void FileHandle::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

}  // namespace utility
