#pragma once
// Writes that never leave a half-written file behind.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace utility {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`. An
// existing file keeps its mode; a new one gets `newFileMode`. False with errno set on failure, and the
// original file is left untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode);

}  // namespace utility
