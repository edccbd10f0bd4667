#pragma once
// A stand-in service on loopback with the client settings pointed at it, a private home folder, and
// helpers to read what the service received. One per test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/support/private_home.h"

namespace profile_test {

class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` to `relative` in the service's data folder (the answers of the routes) or, with
    // `served`, in the folder of static files.
    void putData(const std::string& relative, const std::string& bytes, bool served = false) const;
    // A fault of the control route, e.g. R"({"path": "/mr/orvelleex", "status": 500, "times": 1})".
    void fault(const std::string& json) const;
    std::string url(const std::string& path) const { return service->baseUrl() + path; }
    // Requests the service answered for `path` (no query).
    int requestCount(const std::string& path) const;
    // Pretends to be a 6.1 system: a workstation (Windows 7) or a server (Server 2008 R2).
    static void pretendVersion61(bool workstation);

    std::filesystem::path home() const { return privateHome_.root(); }
    std::filesystem::path imageFolder() const { return home() / "data" / "mrdownloader"; }
    std::filesystem::path overrideFile() const { return temp.path() / "orvelleex"; }

    standin::TempFolder temp;
    std::unique_ptr<standin::StandinProcess> service;
    std::unique_ptr<standin::LogCapture> log;

  private:
    test_support::PrivateHome privateHome_;
};

using standin::readFile;

}  // namespace profile_test
