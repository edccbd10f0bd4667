/*
 * Names a libsoup that cannot be opened, then checks that each platform client fails without
 * reaching the server, and that the chain falls back to libcurl and logs the "error 1" text given
 * to that step.
 */
#include "tests/stacks/missing_stack.h"

#include "utility/http/soup_library.h"

namespace stacks_test {
namespace {

constexpr const char* kMissing = "libsoup-missing.so.0";

class MissingSoupTest : public MissingStackTest {
  protected:
    static void SetUpTestSuite() { utility::soupLibrary().setSoname(kMissing); }
};

TEST_F(MissingSoupTest, PlatformClientsFailAndLibcurlStillFetches) {
    EXPECT_FALSE(anyPlatformTransferWorks());
    EXPECT_TRUE(server.requestHeads().empty());
    EXPECT_EQ(missingLines(kMissing), 1);

    std::string body;
    EXPECT_TRUE(fetchByChain(body));
    EXPECT_EQ(body, kDocument);
    EXPECT_TRUE(log.contains("error 1"));
}

}  // namespace
}  // namespace stacks_test
