/*
 * Tests AESUtils encryption and decryption under the key and IV of the loaded settings. The cases
 * cover fixed known answers, round trips of every length from 0 to 48 bytes through Base64,
 * padding failures with their log lines, cipher text that is not whole 16-byte blocks, and null
 * input or an unusable key. The tests also fix the return codes: encrypt gives 1 on success and 0
 * on null input or a refused key, while decrypt gives 0 on success, -1 on a bad length, bad
 * padding or a refused key, and 0 on null input.
 */
#include "config/aes_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "standin/services/harness/log_capture.h"
#include "utility/base64.h"

namespace {

// Turns each pair of hex digits into one byte, and an odd trailing digit is dropped; for example
// "abc" gives the single byte 0xAB.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Known answers from the OpenSSL command line under the default key and vector.
TEST(AESUtils, MatchesKnownAnswersAndPadsToTheNextBlock) {
    const AESUtils aes(config::settings().cipherKey, config::settings().cipherIv);
    struct Case {
        std::string plain;
        std::string cipherHex;
    };
    const Case cases[] = {
        {"", "fb55905feef851720c5d316752a81eb7"},
        {"0123456789abcdef", "b1e256800d81aca98a4731256da34b617ec1c4d2361f58ba2fba7ec9e067efa6"},
    };
    for (const Case& c : cases) {
        std::string cipher;
        // Even the empty plain text gives one full 16-byte block, since its answer is 32 hex
        // digits, so padding is always added.
        ASSERT_EQ(aes.aes_encrypt(c.plain.data(), c.plain.size(), cipher), 1);
        EXPECT_EQ(cipher, fromHex(c.cipherHex)) << c.plain;
        // Starts non-empty so that the equality check shows decrypt replaces the output rather
        // than appending to it.
        std::string plain = "left over";
        ASSERT_EQ(aes.aes_decrypt(cipher.data(), cipher.size(), plain), 0);
        EXPECT_EQ(plain, c.plain);
    }
    std::string cipher;
    ASSERT_EQ(aes.aes_encrypt("mirelo", 6, cipher), 1);
    EXPECT_EQ(utility::base64Encode(cipher), "J10hW8ZXqju5cFiLqRxSMQ==");
}

TEST(AESUtils, RoundTripsEveryLengthThroughBase64) {
    const AESUtils aes(config::settings().cipherKey, config::settings().cipherIv);
    std::string bytes;
    for (int length = 0; length <= 48; ++length) {
        std::string cipher;
        ASSERT_EQ(aes.aes_encrypt(bytes.data(), bytes.size(), cipher), 1);
        // Rounds up to the next block and adds a whole block on an exact multiple: 15 bytes give
        // 16, 16 give 32, and 48 give 64.
        EXPECT_EQ(cipher.size(), (bytes.size() / 16 + 1) * 16);
        // Text after an "=" is ignored by the decoder.
        const std::string decoded = utility::base64Decode(utility::base64Encode(cipher) + "=trailing");
        std::string plain;
        ASSERT_EQ(aes.aes_decrypt(decoded.data(), decoded.size(), plain), 0);
        EXPECT_EQ(plain, bytes);
        // Appended after the round trip, so lengths 0 through 48 are each tried; the byte is
        // length*37 cut to a char, which gives varied values.
        bytes += static_cast<char>(length * 37);
    }
}

TEST(AESUtils, RejectsBadPaddingWithItsMessage) {
    const AESUtils aes(config::settings().cipherKey, config::settings().cipherIv);
    struct Case {
        const char* cipherHex;
        const char* message;
    };
    const Case cases[] = {
        {"8731e34d349b31f1c6ac2fb84d90e82c", "bad padding byte"},  // last plain byte 0
        {"a6b5df307c0ec7d3d7a4ef4b425f94f0", "bad padding byte"},  // 0x80, negative as a signed byte
        {"122be8e52f0ec00e8dc78495074521ae", "bad padding byte"},  // 17
        {"1a0fdd312131ad89824e3441d2291727", "bad padding"},       // ends 03 02
    };
    for (const Case& c : cases) {
        standin::LogCapture log;
        const std::string cipher = fromHex(c.cipherHex);
        std::string plain;
        // Each case must return -1 and log exactly one line, made of the method prefix followed by
        // the case's message.
        EXPECT_EQ(aes.aes_decrypt(cipher.data(), cipher.size(), plain), -1) << c.cipherHex;
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], std::string("AESUtils::aes_decrypt: ") + c.message);
    }
}

TEST(AESUtils, RejectsCipherTextThatIsNotWholeBlocks) {
    const AESUtils aes(config::settings().cipherKey, config::settings().cipherIv);
    std::string cipher;
    ASSERT_EQ(aes.aes_encrypt("0123456789", 10, cipher), 1);
    // Lengths of 0, 1 and 15 are each short of a full block; the call below passes 17, which is
    // one byte past a block.
    for (size_t length : {size_t{0}, size_t{1}, size_t{15}}) {
        std::string plain;
        EXPECT_EQ(aes.aes_decrypt(cipher.data(), length, plain), -1) << length;
    }
    std::string plain;
    EXPECT_EQ(aes.aes_decrypt((cipher + "x").data(), 17, plain), -1);
}

TEST(AESUtils, NullInputAndUnusableKey) {
    const AESUtils aes(config::settings().cipherKey, config::settings().cipherIv);
    std::string out = "kept";
    EXPECT_EQ(aes.aes_encrypt(nullptr, 4, out), 0);
    EXPECT_EQ(aes.aes_decrypt(nullptr, 16, out), 0);
    // A null input leaves the output string as it was.
    EXPECT_EQ(out, "kept");

    // The key is 20 characters long, which is none of the AES key lengths of 16, 24 or 32 bytes.
    const AESUtils tooLong("an overlong key text", "3807215946102857");
    standin::LogCapture log;
    EXPECT_EQ(tooLong.aes_encrypt("x", 1, out), 0);
    // Encrypting with the refused key fails without a log line, whereas decrypting logs the set
    // key error.
    EXPECT_TRUE(log.lines().empty());
    const std::string block(16, 'a');
    EXPECT_EQ(tooLong.aes_decrypt(block.data(), block.size(), out), -1);
    EXPECT_TRUE(log.contains("AESUtils::aes_decrypt: set key error"));
}

}  // namespace
