/*
 * Appends a record to a file in the running executable's folder, which it finds through
 * /proc/self/exe; any failure silently drops the record.
 */
#include "standin/programs/record_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace standin {

void appendRecord(const std::string& name, const std::string& text) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return;
    std::string folder(self, static_cast<size_t>(n));
    // Keeps the trailing slash, so the name can be appended directly.
    folder.resize(folder.rfind('/') + 1);
    const int fd =
        ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write, so records of programs running at once never interleave.
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

}  // namespace standin
