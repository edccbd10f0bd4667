/*
 * Builds the test environment. TempHome saves the listed environment variables, makes a temporary
 * folder with data, config and run subfolders, and points the variables at it. Its destructor
 * restores each variable, or unsets it if it was unset, then deletes the folder. LogCapture
 * installs a process-wide log sink that appends "tag: message" lines to one shared list under a
 * mutex. Its constructor clears the list and its destructor removes the sink, so only one capture
 * should be alive at a time.
 */
#include "tests/config/test_env.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/log/log.h"

namespace config_test {
namespace {

// MIRELO_SETTINGS is saved too, because the constructor unsets it and the destructor must bring it
// back.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                  "MIRELO_SETTINGS"};

// The sink may be called from any logging thread, so every access to the lines takes this lock.
std::mutex g_linesLock;
std::vector<std::string> g_lines;

// The line number argument is dropped.
void collect(const char* tag, int, const char* message) {
    std::lock_guard<std::mutex> hold(g_linesLock);
    g_lines.push_back(std::string(tag) + ": " + message);
}

}  // namespace

TempHome::TempHome() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/config-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer in place; std::string::data is writable since
    // C++17.
    root_ = mkdtemp(pattern.data());
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::filesystem::create_directories(root_ + "/data");
    std::filesystem::create_directories(root_ + "/config");
    std::filesystem::create_directories(root_ + "/run");
    // The XDG base directory rules require the runtime folder to have mode 0700.
    chmod((root_ + "/run").c_str(), 0700);
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    unsetenv("MIRELO_SETTINGS");
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string TempHome::writeFile(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = root_ + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> hold(g_linesLock);
    // Lines from an earlier capture are discarded before the sink starts collecting.
    g_lines.clear();
    common::setLogSink(collect);
}

LogCapture::~LogCapture() {
    common::setLogSink(nullptr);
}

// Returns a copy taken under the lock, so the caller can read it while logging goes on.
std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> hold(g_linesLock);
    return g_lines;
}

bool LogCapture::contains(const std::string& text) const {
    for (const std::string& line : lines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace config_test
