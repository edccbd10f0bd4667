/*
 * Maps a whole file read-only and private through mmap. open always releases any earlier mapping
 * first, and the destructor calls close.
 */
#include "utility/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "utility/unique_fd.h"

namespace utility {

bool MappedFile::open(const std::string& path) {
    close();
    // The mapping outlives the descriptor.
    const UniqueFd file = openRegularFile(path, O_RDONLY);
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0)
        return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // mmap rejects a zero length, so an empty file succeeds with a null view.
    if (size == 0)
        return true;
    // Where size_t is 32 bits, a file over 4 GiB cannot be mapped.
    if (size > std::numeric_limits<size_t>::max()) {
        errno = EFBIG;
        return false;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (view == MAP_FAILED)
        return false;
    view_ = view;
    // The fields are set only on success, so a failed open leaves the object closed.
    size_ = size;
    return true;
}

void MappedFile::close() {
    if (view_)
        ::munmap(view_, static_cast<size_t>(size_));
    view_ = nullptr;
    size_ = 0;
}

}  // namespace utility
