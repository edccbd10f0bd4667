#include "tests/stacks/missing_stack.h"

#include "utility/curl/curl_library.h"

namespace stacks_test {
namespace {

// A library that opens but is not libcurl: the table is never used half filled.
constexpr const char* kNotCurl = "libz.so.1";

class IncompleteCurlTest : public MissingStackTest {
  protected:
    static void SetUpTestSuite() { utility::curl::curlLibrary().setSoname(kNotCurl); }
};

TEST_F(IncompleteCurlTest, ALibraryWithoutCurlsFunctionsIsTakenAsMissing) {
    EXPECT_FALSE(anyCurlTransferWorks());
    EXPECT_TRUE(server.requestHeads().empty());
    int named = 0;
    for (const std::string& line : log.lines())
        named += line.find(std::string("could not load ") + kNotCurl) != std::string::npos &&
                 line.find("undefined symbol: curl_global_init") != std::string::npos;
    EXPECT_EQ(named, 1);

    std::string body;
    EXPECT_TRUE(fetchByChain(body));
    EXPECT_EQ(body, kDocument);
}

}  // namespace
}  // namespace stacks_test
