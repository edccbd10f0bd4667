#include "download/segmented/part_join.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/log/log.h"
#include "utility/transfer/transfer_rules.h"
#include "utility/ufile.h"
#include "utility/unique_fd.h"

namespace download {
namespace {

constexpr std::size_t kCopyChunk = 1 << 30;
constexpr std::size_t kBufferBytes = 1 << 20;

// Appends `length` bytes of `from` to `to` inside the kernel, so that no copy passes through this
// process's memory (a mapping of the part would count every page of it as resident); through a small
// buffer where the file systems do not allow that.
bool appendFile(int from, int to, std::uint64_t length) {
    std::uint64_t left = length;
    while (left > 0) {
        const ssize_t copied =
            ::copy_file_range(from, nullptr, to, nullptr, std::min<std::uint64_t>(left, kCopyChunk), 0);
        if (copied > 0) {
            left -= static_cast<std::uint64_t>(copied);
            continue;
        }
        if (copied == 0) {
            errno = EIO;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    const auto buffer = std::make_unique<char[]>(kBufferBytes);
    while (left > 0) {
        const ssize_t got =
            utility::readFull(from, buffer.get(), std::min<std::uint64_t>(left, kBufferBytes));
        if (got <= 0) {
            errno = got == 0 ? EIO : errno;
            return false;
        }
        if (!utility::writeFull(to, buffer.get(), static_cast<std::size_t>(got)))
            return false;
        left -= static_cast<std::uint64_t>(got);
    }
    return true;
}

bool hasLength(const std::string& path, std::uint64_t length) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_size) == length;
}

}  // namespace

bool joinParts(const std::string& path, const std::vector<SegmentPart>& parts, const JoinCodes& codes,
               int& error, int& errorDetail) {
    const char* tag = codes.tag;
    std::size_t first = 0;
    // The first part already is the start of the target: it becomes the target, and only the others are
    // copied.
    if (!parts.empty() && hasLength(parts[0].partPath, parts[0].length()) &&
        std::rename(parts[0].partPath.c_str(), path.c_str()) == 0) {
        LOGT(tag, "add file: %s size:%llu", parts[0].partPath.c_str(),
             static_cast<unsigned long long>(parts[0].length()));
        LOGT(tag, "add file end");
        first = 1;
    }
    // Written at the file offset, never O_APPEND, which copy_file_range does not honour.
    const int flags = O_NOFOLLOW | (first == 1 ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC);
    utility::UniqueFd target = utility::openRegularFile(path, flags, 0644);
    if (target && ::lseek(target.get(), 0, SEEK_END) < 0)
        target.reset();
    if (!target) {
        error = utility::transfer::kLocalWriteError;
        errorDetail = errno;
        return false;
    }
    std::uint64_t joined = first == 1 ? parts[0].length() : 0;
    for (std::size_t i = first; i < parts.size(); ++i) {
        const SegmentPart& part = parts[i];
        utility::UniqueFd input = utility::openRegularFile(part.partPath, O_RDONLY | O_NOFOLLOW);
        struct stat status {};
        // Exactly the range, or the join would shift every byte after it.
        if (!input || ::fstat(input.get(), &status) != 0 ||
            static_cast<std::uint64_t>(status.st_size) != part.length()) {
            error = codes.openError;
            errorDetail = input ? EINVAL : errno;
            LOGT(tag, "open input file error %d", errorDetail);
            return false;
        }
        LOGT(tag, "add file: %s size:%llu", part.partPath.c_str(),
             static_cast<unsigned long long>(part.length()));
        if (!appendFile(input.get(), target.get(), part.length())) {
            error = codes.writeError;
            errorDetail = errno;
            LOGT(tag, "add file error %d", errorDetail);
            // The target keeps whole parts only, never a piece of one.
            if (::ftruncate(target.get(), static_cast<off_t>(joined)) != 0)
                LOGT(tag, "truncate error %d", errno);
            return false;
        }
        joined += part.length();
        LOGT(tag, "add file end");
        input.reset();
        utility::ufile::removeFile(part.partPath);
    }
    return true;
}

}  // namespace download
