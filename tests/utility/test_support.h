/*
 * Gives each test its own mkdtemp folder under /tmp and points HOME, XDG_CONFIG_HOME and
 * XDG_DATA_HOME into it; the config and data subfolders are named but not created. writeText and
 * readText move whole files as raw bytes.
 */
#pragma once
// Shared by the utility tests: a private temporary folder with HOME and XDG_* pointed into it.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace utility_test {

class TempHome {
  public:
    TempHome() {
        char pattern[] = "/tmp/mr_utility_test.XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ignored;
        // Gives the owner full rights on the root again so remove_all can enter it even after a
        // test changed its mode; errors go to ignored, so the destructor never throws.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }
    std::string path(const std::string& name) const { return root_ + "/" + name; }

  private:
    std::string root_;
};

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed, which yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace utility_test
