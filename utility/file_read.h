#pragma once
// Reading files from the user's folders: the whole of a regular file up to a cap, opened without ever
// blocking on a FIFO or device, and the path of the program's own file.

#include <cstddef>
#include <string>

namespace utility {

struct FileRead {
    std::string bytes;
    // 0, or the errno value that stopped the read: ENOENT when missing, EISDIR for a folder, EINVAL for
    // any other file that is not regular, EFBIG when larger than the cap.
    int error = 0;
    bool ok() const { return error == 0; }
};

FileRead readFileCapped(const std::string& path, std::size_t maxSize);
// The same read from the current position of an open regular file.
FileRead readOpenFileCapped(int fd, std::size_t maxSize);

// The file the user started (/proc/self/exe). An AppImage runs from its own mount, so there it is the
// file its runtime names in APPIMAGE. Empty when it cannot be read.
std::string ownExecutablePath();

}  // namespace utility
