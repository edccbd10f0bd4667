#include "utility/mapped_file.h"

#include <sys/mman.h>

#include <cerrno>
#include <limits>

namespace utility {

bool MappedFile::open(const std::string& path) {
    close();
    if (!file_.openForRead(path))
        return false;
    size_ = file_.size();
    if (size_ == 0)
        return true;
    if (size_ > std::numeric_limits<size_t>::max()) {
        close();
        errno = EFBIG;
        return false;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, file_.fd(), 0);
    if (view == MAP_FAILED) {
        const int err = errno;
        close();
        errno = err;
        return false;
    }
    view_ = view;
    return true;
}

void MappedFile::close() {
    if (view_)
        ::munmap(view_, static_cast<size_t>(size_));
    view_ = nullptr;
    file_.close();
    size_ = 0;
}

}  // namespace utility
