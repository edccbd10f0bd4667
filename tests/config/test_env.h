#pragma once
// Test helpers: a private home with its XDG folders, and a capture of the log lines.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace config_test {

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a new temporary folder and removes
// it (restoring the variables) when destroyed.
class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& root() const { return root_; }
    std::string dataDir() const { return root_ + "/data"; }
    // Writes `bytes` to `path` (made of `root()` and a relative name), creating parent folders.
    std::string writeFile(const std::string& relative, const std::string& bytes) const;

  private:
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Collects every log line ("tag: message") while alive.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
};

}  // namespace config_test
