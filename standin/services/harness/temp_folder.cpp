/*
 * Creates a uniquely named folder under the system temp folder and deletes it with all its
 * contents on destruction. Also holds helpers to write and read files by path.
 */
#include "standin/services/harness/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace standin {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirelo-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the created name. On failure
    // `path_` stays empty.
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing.
    if (!path_.empty())
        std::filesystem::remove_all(path_, error);
}

std::string TempFolder::write(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // A temporary stream, so write failures are not reported.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace standin
