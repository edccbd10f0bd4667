/*
 * Records which split and version of the remote file a target's part files belong to. It keeps
 * them as three lines, "size N", "count N" and "validator V", in "<target>.parts". readPartBinding
 * and writePartBinding read and write that text, and usableValidator limits validators to what one
 * such line can hold.
 */
#include "download/segmented/part_binding.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "utility/atomic_file.h"
#include "utility/own_file.h"

namespace download {
namespace {

constexpr std::size_t kLongestValidator = 256;
constexpr std::size_t kLargestBindingFile = 1024;

}  // namespace

std::string partBindingPath(const std::string& target) {
    return target + ".parts";
}

std::optional<PartBinding> readPartBinding(const std::string& target) {
    const utility::FileRead read = utility::readOwnFileCapped(partBindingPath(target), kLargestBindingFile);
    if (!read.ok())
        return std::nullopt;
    std::istringstream in(read.bytes);
    std::string sizeLine, countLine, validatorLine;
    if (!std::getline(in, sizeLine) || !std::getline(in, countLine) || !std::getline(in, validatorLine))
        return std::nullopt;
    PartBinding binding;
    char rest = 0;
    // The trailing %c converts only when text follows the number, so a return of 1 means the line
    // is exactly "size N"; "size 12x" returns 2 and is rejected.
    if (std::sscanf(sizeLine.c_str(), "size %" SCNu64 "%c", &binding.size, &rest) != 1 ||
        std::sscanf(countLine.c_str(), "count %u%c", &binding.count, &rest) != 1 ||
        validatorLine.rfind("validator ", 0) != 0) {
        return std::nullopt;
    }
    // Skips the 10 characters of "validator "; an empty validator reads back as empty.
    binding.validator = validatorLine.substr(10);
    return binding;
}

bool writePartBinding(const std::string& target, const PartBinding& binding) {
    const std::string text = "size " + std::to_string(binding.size) + "\ncount " +
                             std::to_string(binding.count) + "\nvalidator " + binding.validator + "\n";
    return utility::writeFileAtomically(partBindingPath(target), text, 0644);
}

std::string usableValidator(const std::string& text) {
    if (text.size() > kLongestValidator)
        return {};
    for (unsigned char c : text) {
        // Any control character, newline included, would break the one-line format, so it empties
        // the whole validator.
        if (c < 0x20 || c == 0x7f)
            return {};
    }
    return text;
}

}  // namespace download
