/*
 * UniqueFd closes what it holds on reset or destruction and keeps errno, so a failed call's error
 * outlives the cleanup. The read and write helpers share transferFull, each passing a lambda that
 * maps the bytes done so far to the next buffer position and, for the p-forms, the next file
 * offset.
 */
#include "utility/unique_fd.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace utility {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // A self-move changes nothing. Otherwise the held descriptor is closed, other's is taken over,
    // and other is left empty.
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    // Resetting to the descriptor already held keeps it open; closing it here would leave fd_
    // naming a closed descriptor.
    if (fd_ >= 0 && fd_ != fd) {
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

namespace {

// Calls transfer(done) until count bytes are done. EINTR retries the same step, and a 0 return
// (end of file, or nothing written) stops early with the partial count. Any other error returns
// -1, even after earlier bytes went through.
template <typename Transfer>
ssize_t transferFull(std::size_t count, Transfer transfer) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = transfer(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t readFull(int fd, void* buffer, std::size_t count) {
    auto* bytes = static_cast<char*>(buffer);
    return transferFull(count, [&](std::size_t done) { return ::read(fd, bytes + done, count - done); });
}

ssize_t preadFull(int fd, void* buffer, std::size_t count, off_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    return transferFull(count, [&](std::size_t done) {
        return ::pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    });
}

bool writeFull(int fd, const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    const ssize_t written =
        transferFull(count, [&](std::size_t done) { return ::write(fd, bytes + done, count - done); });
    // The loop sets no errno for a short write, so ENOSPC gives callers a reason. For example, 10
    // bytes asked and 6 written returns false with ENOSPC.
    if (written >= 0 && static_cast<std::size_t>(written) < count)
        errno = ENOSPC;
    return written >= 0 && static_cast<std::size_t>(written) == count;
}

bool pwriteFull(int fd, const void* buffer, std::size_t count, off_t offset) {
    const auto* bytes = static_cast<const char*>(buffer);
    const ssize_t written = transferFull(count, [&](std::size_t done) {
        return ::pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    });
    if (written >= 0 && static_cast<std::size_t>(written) < count)
        errno = ENOSPC;
    return written >= 0 && static_cast<std::size_t>(written) == count;
}

long long copyFull(int from, off_t offset, int to, unsigned long long count) {
    // sendfile moves at most about 2 GiB per call.
    constexpr unsigned long long kChunk = 1ull << 30;
    const off_t start = offset;
    // sendfile advances offset itself, so offset - start is the total copied. Each call asks for
    // the rest, capped at kChunk, and a 0 return means the end of from.
    while (static_cast<unsigned long long>(offset - start) < count) {
        const unsigned long long left = count - static_cast<unsigned long long>(offset - start);
        const ssize_t sent = ::sendfile(to, from, &offset, left < kChunk ? left : kChunk);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0)
            return -1;
        if (sent == 0)
            break;
    }
    return offset - start;
}

UniqueFd openRegularFile(const std::string& path, int flags, mode_t mode) {
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer or on a device; the type
    // check below then turns such files away.
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
    if (!fd)
        return fd;
    struct stat info {};
    // Returning a fresh UniqueFd closes fd, and reset keeps the errno that fstat set.
    if (::fstat(fd.get(), &info) != 0)
        return UniqueFd();
    if (!S_ISREG(info.st_mode)) {
        fd.reset();
        errno = EINVAL;
        return fd;
    }
    // Regular files never block; later reads and writes behave as without the flag.
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace utility
