#pragma once
// What the log-upload tests share: one stand-in service and the process's reporter pointed at it, a
// fresh application-data folder for each test (HOME and XDG_DATA_HOME), and ways to wait for what the
// service received.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"

inline constexpr const char* kPcid = "PCID-0123456789ABCDEF";

struct UploadOutcome {
    bool success = false;
    std::string objectName;
};

class UploadTest : public ::testing::Test {
  protected:
    void SetUp() override;

    static standin::StandinProcess& service();

    std::filesystem::path appData() const { return home_->path() / "data"; }
    // Writes `size` bytes of a pattern (with zero bytes and line breaks) under the application-data
    // folder and returns them.
    std::string writeLog(const std::string& relativePath, std::size_t size, unsigned seed);
    // Removes the folder of the downloader's files, left from an earlier case.
    void removeLogs();
    // True when no run's folder is left under "log_copy/".
    bool workFolderIsClean() const;

    // uploadLogFile, waiting for its completion.
    UploadOutcome upload(bool asynchronous);
    // What the stand-in keeps for a stored object.
    std::string storedObject(const std::string& objectName) const;
    // The "fail_url" of the first event `eventKey` with this "failure_reason" the collection service
    // kept; nothing when none came within a generous bound.
    std::optional<std::string> waitForFailUrl(const std::string& eventKey, const std::string& reason);

    standin::LogCapture log;

  private:
    std::unique_ptr<standin::TempFolder> home_;
};

// The packed log expected for these (file name, content, tail size) sources.
struct ExpectedSource {
    std::string name;
    std::string content;
    std::size_t tailBytes;
};
std::string expectedPackedLog(const std::vector<ExpectedSource>& sources);
