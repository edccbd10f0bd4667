#pragma once
// A private, sealed copy of a file in memory: once made, no process (this one included) can change,
// grow or shrink it, so what is checked in it is what later runs from it.

#include <cstdint>
#include <string>

#include "utility/unique_fd.h"

namespace download {

// Copies the regular file open on `source` (from its start, as long as fstat reports) into a memfd
// sealed against writes and resizing. Invalid, with `why` set, when the file is larger than `maxSize`
// or the copy fails.
utility::UniqueFd sealedCopy(int source, std::uint64_t maxSize, std::string* why = nullptr);

}  // namespace download
