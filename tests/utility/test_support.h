#pragma once
// Shared by the utility tests: a private temporary folder with HOME and XDG_* pointed into it, and a log
// capture.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/log/log.h"

namespace utility_test {

class LogCapture {
  public:
    LogCapture() { previous_ = common::setLogSink(&LogCapture::sink); }
    ~LogCapture() {
        common::setLogSink(previous_);
        std::lock_guard<std::mutex> hold(mutex());
        lines().clear();
    }
    // "tag: message" lines logged so far.
    std::vector<std::string> taken() const {
        std::lock_guard<std::mutex> hold(mutex());
        return lines();
    }
    bool contains(const std::string& text) const {
        for (const auto& line : taken())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(const char* tag, int, const char* message) {
        std::lock_guard<std::mutex> hold(mutex());
        lines().push_back(std::string(tag) + ": " + message);
    }
    common::LogSink previous_;
};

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
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace utility_test
