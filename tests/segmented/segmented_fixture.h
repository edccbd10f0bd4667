#pragma once
// A stand-in service serving one package, and the two segmented downloaders behind one call, so that
// each case runs against both.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/segmented/segmented_downloader.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"
#include "utility/transfer/transfer_rules.h"

namespace segmented_test {

enum class Kind { kCurl, kHttp };

void PrintTo(Kind kind, std::ostream* out);

struct Attempt {
    bool ok = false;
    int error = -777;
    int detail = -778;
};

class SegmentedFixture : public ::testing::TestWithParam<Kind> {
  protected:
    static constexpr std::uint64_t kMiB = 1024 * 1024;

    void SetUp() override;

    bool isCurl() const { return GetParam() == Kind::kCurl; }
    // The code of the running downloader.
    int code(int curlCode, int httpCode) const { return isCurl() ? curlCode : httpCode; }
    // Serves `bytes` of a fixed pseudo-random pattern as "/pkg.bin".
    void servePackage(std::uint64_t bytes);
    std::string packageUrl() const { return service->baseUrl() + "/pkg.bin"; }
    Attempt download(bool resume = true);
    // The same, starting at `url`.
    Attempt downloadFrom(const std::string& url, bool resume = true);
    // The same through mirelo-fetch, in a process whose files may not grow beyond `fileSizeLimit` bytes.
    Attempt downloadInChild(std::uint64_t fileSizeLimit, bool resume = true);
    // The Range (and If-Range) headers of the GET requests the service got, in order.
    std::vector<std::string> rangesAsked() const;
    std::string part(int index) const { return target + ".part" + std::to_string(index); }
    std::string targetBytes() const { return standin::readFile(target); }
    // The content of the version the service's "changeFile" and "changeAfter" faults put in place.
    std::string newVersion() const;

    standin::TempFolder temp;
    std::unique_ptr<standin::StandinProcess> service;
    std::string content;
    std::string target;
    // What the program hands each download: its exit flag and the thread count kept between attempts.
    std::atomic<bool> exitFlag{false};
    std::atomic<int> threadCount{-1};
    download::SegmentedRun run() { return {exitFlag, threadCount}; }
    // The rule download() runs with.
    utility::transfer::StallRule stall;
};

std::string printKind(const ::testing::TestParamInfo<Kind>& info);

}  // namespace segmented_test
