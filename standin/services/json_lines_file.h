#pragma once
// A file of JSON lines that any handler thread appends to; each line is flushed at once so that tests
// read what the service received while it still runs.

#include <filesystem>
#include <mutex>
#include <string>

namespace standin {

class JsonLinesFile {
  public:
    explicit JsonLinesFile(std::filesystem::path file) : file_(std::move(file)) {}
    // `line` must not hold a line break. False when the file could not be written.
    bool append(const std::string& line);

  private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

}  // namespace standin
