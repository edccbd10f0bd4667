/*
 * Builds a file under a sibling temporary name and moves it over the target in one rename. open
 * takes the mode from the file being replaced, then creates the target path plus a random suffix
 * with O_EXCL and O_NOFOLLOW. write appends to that temporary; commit syncs, closes and renames
 * it, or removes it on any failure. abort is run by the destructor, by move assignment and by
 * open, and closes and unlinks whatever is still pending while keeping errno, so error paths can
 * call it before reporting.
 */
#include "utility/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "utility/unique_fd.h"

namespace utility {
namespace {

// Up to 16 names are tried; only EEXIST moves on to the next, and after the last one open reports
// EEXIST.
constexpr int kNameAttempts = 16;

// The folder synced after the rename: "b.conf" gives ".", "/b.conf" gives "/", "/a/b.conf" gives
// "/a".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string randomSuffix() {
    // Without randomness the name is still fresh: the open refuses names that exist and tries again.
    static std::atomic<unsigned long long> counter{0};
    unsigned long long value = 0;
    // When getrandom cannot fill all 8 bytes at once, the pid shifted left 24 bits is mixed with a
    // per-process counter instead.
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
        value = static_cast<unsigned long long>(::getpid()) << 24 ^ counter++;
    char text[24];
    // The low 48 bits become 12 hex digits between "." and "~", e.g. "/a/b.conf" plus
    // ".00001f3a9c2b~".
    std::snprintf(text, sizeof text, ".%012llx~", value & 0xFFFFFFFFFFFFull);
    return text;
}

// The mode of the regular file being replaced; a link or anything else there tells nothing.
mode_t modeFor(const std::string& path, mode_t newFileMode) {
    struct stat existing {};
    // lstat judges a link at the target as itself, not its destination; a file owned by another
    // user also falls back to newFileMode.
    if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && existing.st_uid == ::geteuid())
        return existing.st_mode & 0777;  // never carry set-id bits onto new contents
    return newFileMode;
}

}  // namespace

// The source gives up its descriptor and temporary name, so its destructor removes nothing.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), temp_(std::move(other.temp_)) {
    other.fd_ = -1;
    other.temp_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // Any file this object was still building is dropped before taking over the other's.
        abort();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        temp_ = std::move(other.temp_);
        other.fd_ = -1;
        other.temp_.clear();
    }
    return *this;
}

bool AtomicFile::open(const std::string& path, mode_t newFileMode) {
    abort();
    path_ = path;
    const mode_t mode = modeFor(path, newFileMode);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temp = path + randomSuffix();
        // Created 0600 so no one else can read partial contents before the fchmod; O_EXCL and
        // O_NOFOLLOW refuse an existing name or a link.
        UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && errno == EEXIST)
            continue;
        if (!fd)
            return false;
        // The umask may have narrowed the mode.
        if (::fchmod(fd.get(), mode) != 0) {
            // errno is saved across the unlink so the caller sees the fchmod error.
            const int err = errno;
            ::unlink(temp.c_str());
            errno = err;
            return false;
        }
        fd_ = fd.release();
        temp_ = std::move(temp);
        return true;
    }
    errno = EEXIST;
    return false;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return writeFull(fd_, data, size);
}

bool AtomicFile::commit(bool sync) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // A failed sync is remembered but close still runs; the errno of the first failure is the one
    // reported.
    bool ok = !sync || ::fsync(fd_) == 0;
    int err = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    fd_ = -1;
    // The rename runs only when sync and close both worked.
    if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp_.c_str());
        temp_.clear();
        errno = err;
        return false;
    }
    temp_.clear();
    // The rename itself must reach the disk too, or a crash could bring the old file back.
    if (sync) {
        // A failure to open or sync the folder is not reported, because the new contents are
        // already in place.
        const UniqueFd dir(::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir)
            ::fsync(dir.get());
    }
    return true;
}

void AtomicFile::abort() {
    const int saved = errno;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode) {
    AtomicFile file;
    // Each step runs only if the one before worked; on failure the AtomicFile destructor removes
    // the temporary.
    return file.open(path, newFileMode) && file.write(bytes) && file.commit();
}

}  // namespace utility
