#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace standin {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder with a trailing "/", the form program folders are handed around in.
    std::string slashed() const { return path_.string() + "/"; }
    // The full path of `relative` inside the folder.
    std::string file(const std::string& relative) const { return (path_ / relative).string(); }
    // Writes `bytes` to `relative`, creating its parent folders; returns the full path.
    std::string write(const std::string& relative, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

// The whole content of a file, empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

}  // namespace standin
