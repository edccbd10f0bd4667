#pragma once
// The ZIP archive of a packed log: one deflated entry named as the file, dated with the file's last
// access time (UTC), without extra fields or comments.

#include <string>

namespace report {

// False when the file cannot be read or the archive cannot be written; a partial archive is removed.
bool zipSingleFile(const std::string& filePath, const std::string& archivePath);

}  // namespace report
