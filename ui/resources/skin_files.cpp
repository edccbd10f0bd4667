/*
 * Reads a skin file by name, trying the skin folder on disk before the archive table that
 * SkinFiles holds. readWholeFile does the disk read, capped in size and checked for its owner.
 */
#include "ui/resources/skin_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "utility/own_file.h"

namespace ui::resources {
namespace {

// Larger than any skin image or table; a file past it is not one.
constexpr size_t kMaxSkinFileBytes = 64 * 1024 * 1024;

std::string withSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    // A skin folder beside a program installed for everyone is root's.
    const utility::FileRead read =
        utility::readOwnFileCapped(path, kMaxSkinFileBytes, utility::FileOwners::kRunningUserOrRoot);
    // An empty file counts as absent, so read falls back to the archive for that name.
    if (!read.ok() || read.bytes.empty())
        return std::nullopt;
    return std::vector<std::uint8_t>(read.bytes.begin(), read.bytes.end());
}

std::optional<std::vector<std::uint8_t>> SkinFiles::read(const std::string& name) const {
    const bool absolute = !name.empty() && name[0] == '/';
    if (absolute || !skinFolder_.empty()) {
        // Backslashes become slashes before the join: folder "/opt/app/skin/" with "img\bg.png"
        // gives "/opt/app/skin/img/bg.png".
        if (auto bytes = readWholeFile(absolute ? name : skinFolder_ + withSlashes(name))) {
            return bytes;
        }
    }
    const auto found = table_.find(withSlashes(name));
    if (found == table_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string findSkinFolder(const std::string& programFolder) {
    const std::string folder = programFolder + "skin";
    struct stat info {};
    // stat follows links, so a link to a directory also counts. The result ends with "/" so that
    // names can be appended to it directly.
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return folder + "/";
    }
    return {};
}

}  // namespace ui::resources
