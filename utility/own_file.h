#pragma once
// Reading files from folders that another process could write: a file is read only when it is the
// user's own regular file, reached without a link, so a link or a planted file there never makes this
// program read (and pass on) what it points at. A refusal is logged as "refused to read [ path ]: why".

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "utility/file_read.h"
#include "utility/unique_fd.h"

namespace utility {

enum class FileOwners {
    kRunningUser,
    // Also root's files: settings an administrator put beside a program installed for everyone.
    kRunningUserOrRoot,
};

// Opens `path` read-only without following a final link; keeps it only when it is a regular file of
// `owners` (and no larger than `maxSize`). Otherwise invalid with errno set: ENOENT when missing (not
// logged), ELOOP for a link, EINVAL for another type, EPERM for another owner, EFBIG when too large.
UniqueFd openOwnFile(const std::string& path, FileOwners owners = FileOwners::kRunningUser,
                     std::size_t maxSize = static_cast<std::size_t>(-1));

// The whole of such a file, up to `maxSize` bytes; errors as openOwnFile (EISDIR for a folder).
FileRead readOwnFileCapped(const std::string& path, std::size_t maxSize,
                           FileOwners owners = FileOwners::kRunningUser);

struct FileStreamCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileStreamCloser>;

// openOwnFile of the running user's file as a stream for reading; null (errno set) when refused.
FileStream openOwnFileStream(const std::string& path);

}  // namespace utility
