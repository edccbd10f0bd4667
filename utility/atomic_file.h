#pragma once
// Whole-file reads with a size cap, and writes that never leave a half-written file behind.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace utility {

// Reads the whole file into `out`. False with errno set when it cannot be read (ENOENT when missing) or
// is larger than `maxSize` (EFBIG).
bool readWholeFile(const std::string& path, size_t maxSize, std::string& out);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`. An
// existing file keeps its mode; a new one gets `newFileMode`. False with errno set on failure, and the
// original file is left untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode);

}  // namespace utility
