#pragma once
// Lays out an unsigned installer package: the stand-in installer, a ustar payload of the player's
// programs, zero padding and the payload trailer.

#include <string>

namespace install_test {

// The built stand-in player programs' folder.
std::string playerProgramsFolder();

// Writes the package to `path` with mode 0755; false on failure.
bool buildPackage(const std::string& path);

}  // namespace install_test
