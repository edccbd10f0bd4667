/*
 * Appends each line under the mutex, opening the file in append mode and flushing on every call.
 */
#include "standin/services/json_lines_file.h"

#include <fstream>

namespace standin {

bool JsonLinesFile::append(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace standin
