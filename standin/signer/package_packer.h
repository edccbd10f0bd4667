#pragma once
// Builds a stand-in installer package (see package_layout.h) from an installer program and a folder.

#include <cstdint>
#include <optional>
#include <string>

namespace standin {

struct PackOptions {
    std::string installer;               // the program whose bytes start the package
    std::string payloadDir;              // its regular files (not its subfolders) become the payload
    std::optional<std::uint64_t> padTo;  // the size of the unsigned package, trailer included
    std::string out;
    std::string installKey;  // when set, the payload's install-key entry (see package_payload.h)
};

// Writes the package to `options.out` (mode 0755). False, with the reason in `why` and no file left
// behind, when an input cannot be read or the package is larger than `padTo` already.
bool packPackage(const PackOptions& options, std::string* why);

}  // namespace standin
