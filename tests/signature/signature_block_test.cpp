#include "download/signature/signature_block.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct TailCase {
    std::string name;
    std::uint32_t length;  // written into a well-formed tail
    std::size_t poke;      // a byte of the tail set to 1 (past the tail: none)
    std::uint64_t fileSize;
    std::optional<std::uint64_t> contentSize;  // nothing when the tail is refused
};

void PrintTo(const TailCase& c, std::ostream* out) {
    *out << c.name;
}

class SignatureTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(SignatureTailTest, FindsTheContentOnlyBehindAWellFormedTail) {
    const TailCase& c = GetParam();
    std::string tail = download::composeSignatureTail(c.length);
    if (c.poke < tail.size())
        tail[c.poke] = 1;
    const auto block = download::parseSignatureTail(tail, c.fileSize);
    if (!c.contentSize) {
        EXPECT_FALSE(block);
        return;
    }
    ASSERT_TRUE(block);
    EXPECT_EQ(block->contentSize, *c.contentSize);
    EXPECT_EQ(block->signatureSize, c.length);
}

constexpr std::size_t kNone = 1000;
constexpr std::uint64_t kTail = download::kSignatureTailSize;

INSTANTIATE_TEST_SUITE_P(
    Tails, SignatureTailTest,
    ::testing::Values(
        TailCase{"WellFormed", 1500, kNone, 10000, 10000 - kTail - 1500},
        TailCase{"TwoByteBigEndianLength", 0xf0e1, kNone, 1ull << 20, (1ull << 20) - kTail - 0xf0e1},
        TailCase{"NothingBeforeTheSignature", 1500, kNone, 1500 + kTail, 0},
        TailCase{"ZeroLength", 0, kNone, 10000, std::nullopt},
        TailCase{"LengthPastTheFile", 1500, kNone, 1500 + kTail - 1, std::nullopt},
        TailCase{"LengthPastTheLimit", download::kMaxSignatureSize + 1, kNone, 1ull << 20, std::nullopt},
        TailCase{"FileShorterThanTheTail", 1, kNone, kTail - 1, std::nullopt},
        TailCase{"IdTypeNotCms", 1500, 2, 10000, std::nullopt},
        TailCase{"PadByteSet", 1500, 6, 10000, std::nullopt},
        TailCase{"MagicChanged", 1500, 20, 10000, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The layout other tools write and read: a change here breaks every package already signed.
TEST(SignatureTail, KeepsTheLayoutOfSignedModules) {
    // Algorithm, hash, id type 2 (CMS), signer and key id lengths, three pad bytes, the signature's length
    // big-endian, then the magic text.
    const std::string tail("\0\0\2\0\0\0\0\0\0\0\xfe\xdc~Module signature appended~\n", 40);
    EXPECT_EQ(download::composeSignatureTail(0xfedc), tail);
    const auto block = download::parseSignatureTail(tail, 0xfedc + 40 + 5);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->signatureSize, 0xfedcu);
    EXPECT_EQ(block->contentSize, 5u);
}

}  // namespace
