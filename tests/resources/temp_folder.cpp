/*
 * Implements the test temporary folder. It is a unique directory made by mkdtemp under the system
 * temp path, and path_ ends in "/" so relative names can simply be appended. write creates any
 * parent folders before writing the bytes unchanged. The destructor removes the whole tree and
 * ignores removal errors.
 */
#include "tests/resources/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace resources_test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mr-resources-XXXXXX").string();
    path_ = std::string(mkdtemp(pattern.data())) + "/";
}

TempFolder::~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string TempFolder::write(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ + relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace resources_test
