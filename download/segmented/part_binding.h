#pragma once
// Which file the part files of a target were cut from: its size, its version (ETag else Last-Modified)
// and the number of ranges, kept in "<target>.parts" beside them. Parts of another version or split
// are never resumed into a package.

#include <cstdint>
#include <optional>
#include <string>

namespace download {

struct PartBinding {
    std::uint64_t size = 0;
    unsigned count = 0;
    std::string validator;

    bool operator==(const PartBinding&) const = default;
};

std::string partBindingPath(const std::string& target);
// Nothing when the file is missing or malformed.
std::optional<PartBinding> readPartBinding(const std::string& target);
bool writePartBinding(const std::string& target, const PartBinding& binding);

// A validator as a server sent it, or empty when it cannot be kept on one line of that file.
std::string usableValidator(const std::string& text);

}  // namespace download
