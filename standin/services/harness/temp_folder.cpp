#include "standin/services/harness/temp_folder.h"

#include <stdlib.h>

#include <string>

namespace standin {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirelo-net-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    if (!path_.empty())
        std::filesystem::remove_all(path_, error);
}

}  // namespace standin
