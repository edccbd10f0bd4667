#pragma once
// The one owner of a file descriptor: closed when the owner goes, moved but never copied. With it, the
// whole-buffer read and write loops (EINTR and short transfers handled) and the opening of a file that
// must be a regular file.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace utility {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Gives the descriptor up without closing it.
    int release();
    // Closes the held descriptor (keeping errno) and holds `fd` instead.
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// Reads until `count` bytes or the end of the file; the bytes read, or -1 (errno set) on an error.
ssize_t readFull(int fd, void* buffer, std::size_t count);
// Reads at `offset` until `count` bytes or the end of the file, as readFull.
ssize_t preadFull(int fd, void* buffer, std::size_t count, off_t offset);
// True only when every byte was written.
bool writeFull(int fd, const void* buffer, std::size_t count);
bool pwriteFull(int fd, const void* buffer, std::size_t count, off_t offset);
// Copies up to `count` bytes from `from` at `offset` to the position of `to`, in the kernel; stops early at
// the end of `from`. The bytes copied, or -1 (errno set).
long long copyFull(int from, off_t offset, int to, unsigned long long count);

// Opens `path` with `flags` (O_CLOEXEC added) without ever blocking on a FIFO or device, and keeps it
// only when it is a regular file; invalid with errno set otherwise (EINVAL for a file of another
// type). `mode` applies when `flags` hold O_CREAT.
UniqueFd openRegularFile(const std::string& path, int flags, mode_t mode = 0600);

}  // namespace utility
