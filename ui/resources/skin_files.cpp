#include "ui/resources/skin_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ui::resources {
namespace {

std::string withSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> result;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        std::vector<std::uint8_t> bytes(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        if (done == bytes.size()) {
            result = std::move(bytes);
        }
    }
    close(fd);
    return result;
}

std::optional<std::vector<std::uint8_t>> SkinFiles::read(const std::string& name) const {
    const bool absolute = !name.empty() && name[0] == '/';
    if (absolute || !skinFolder_.empty()) {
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
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return folder + "/";
    }
    return {};
}

}  // namespace ui::resources
