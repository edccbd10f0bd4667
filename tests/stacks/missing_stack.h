#pragma once
// Runs in which one HTTP stack's library cannot be opened (the test names one that does not exist before
// the first transfer): every client over that stack fails as when the stack cannot start a transfer,
// sends nothing, and the log says once which library is missing and why; the fallback chain every caller
// uses still fetches over the other stack.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/http/loopback_server.h"

namespace stacks_test {

class MissingStackTest : public ::testing::Test {
  protected:
    static constexpr const char* kDocument = "{\"ok\":1}";

    void SetUp() override;

    // Every client over libcurl: one-shot requests and the segmented download; true when any succeeded.
    bool anyCurlTransferWorks();
    // Every client over the platform stack, the same way.
    bool anyPlatformTransferWorks();
    // The document over the chain every caller uses: the platform stack first, libcurl after it.
    bool fetchByChain(std::string& out);

    // The log lines that say `library` could not be loaded.
    int missingLines(const std::string& library) const;

    standin::LogCapture log;
    standin::TempFolder temp;
    mirelo::test::LoopbackServer server;
    std::atomic<bool> exitFlag{false};
    std::atomic<int> threadCount{-1};
};

}  // namespace stacks_test
