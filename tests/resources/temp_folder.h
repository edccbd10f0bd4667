#pragma once
// A private temporary folder per test, removed afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace resources_test {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends with "/".
    const std::string& path() const { return path_; }
    // Writes a file below the folder, creating its parents; returns its full path.
    std::string write(const std::string& relative, std::string_view bytes) const;

  private:
    std::string path_;
};

std::vector<std::uint8_t> bytesOf(std::string_view text);
std::string textOf(const std::vector<std::uint8_t>& bytes);

}  // namespace resources_test
