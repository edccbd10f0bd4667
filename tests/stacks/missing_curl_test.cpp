/*
 * Names a libcurl that cannot be opened before any transfer, then checks that each curl client
 * fails without reaching the server, that the log reports the library once, and that the chain
 * still fetches without libsoup reported missing.
 */
#include "tests/stacks/missing_stack.h"

#include "utility/curl/curl_library.h"

namespace stacks_test {
namespace {

constexpr const char* kMissing = "libcurl-missing.so.4";

class MissingCurlTest : public MissingStackTest {
  protected:
    static void SetUpTestSuite() { utility::curl::curlLibrary().setSoname(kMissing); }
};

TEST_F(MissingCurlTest, CurlClientsFailAndThePlatformStackStillFetches) {
    EXPECT_FALSE(anyCurlTransferWorks());
    EXPECT_TRUE(server.requestHeads().empty());
    EXPECT_EQ(missingLines(kMissing), 1);

    std::string body;
    EXPECT_TRUE(fetchByChain(body));
    EXPECT_EQ(body, kDocument);
    EXPECT_EQ(missingLines("libsoup-3.0.so.0"), 0);
}

}  // namespace
}  // namespace stacks_test
