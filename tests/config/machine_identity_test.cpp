/*
 * Tests how a machine identifier (pcid) is derived, sealed and read back. It covers an id hashed
 * from sorted adapter addresses, the validity rule, and sealing as body plus check characters, AES
 * and Base64. It also covers the order in which ConfigImp tries its sources. ConfigImp takes an
 * IdentitySources whose adapters and guid callbacks the tests replace; it reads values under a
 * current-user registry key and an identity file in a private home, and it hands back a one-shot
 * write that stores the sealed copy. Later runs must prefer a good sealed copy, replace a damaged
 * one, and store nothing when the cipher refuses the key.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "config/aes_utils.h"
#include "config/config_imp.h"
#include "config/machine_identity.h"
#include "config/settings.h"
#include "standin/services/harness/log_capture.h"
#include "tests/support/private_home.h"
#include "utility/base64.h"
#include "utility/reg_key.h"

namespace {

using standin::LogCapture;
using test_support::PrivateHome;

// The registry key under the current user that holds both the plain "pcid" and the sealed "pcidex"
// values read below.
const char kIdentityKey[] = "Software\\mr\\vurezeda";

// The cipher and check positions of the settings in force.
IdentityCipher settingsCipher() {
    const config::Settings& s = config::settings();
    return {s.cipherKey, s.cipherIv, s.checkPositions};
}

// A fresh AESUtils with the settings' key and IV, used to build sealed texts by hand.
AESUtils settingsAes() {
    return AESUtils(config::settings().cipherKey, config::settings().cipherIv);
}

// Only the first six bytes are hashed: address(0x0A) is 02 11 22 33 44 0A 00 00 and is hashed as
// "02112233440A".
HardwareAddress address(uint8_t last, uint8_t first = 0x02) {
    return {first, 0x11, 0x22, 0x33, 0x44, last, 0, 0};
}

TEST(AdapterId, HashesTheSortedAddresses) {
    // md5("02112233440A") and md5("021122334401|02112233440A") from the command line.
    EXPECT_EQ(macDerivedId({address(0x0A)}), "72b12b091d9d9be451b44c48f012319d");
    // With more than one address, the id is the count, a dash and the hash of the sorted addresses
    // joined by "|".
    EXPECT_EQ(macDerivedId({address(0x0A), address(0x01)}), "2-3de1bcb47d0c640ce539c2b99a399a9b");
    EXPECT_EQ(macDerivedId({address(0x01), address(0x0A)}), macDerivedId({address(0x0A), address(0x01)}));
    // All-zero fields (loopback) are skipped, and nothing left gives nothing.
    EXPECT_EQ(macDerivedId({address(0x0A), HardwareAddress{}}), macDerivedId({address(0x0A)}));
    EXPECT_EQ(macDerivedId({HardwareAddress{}}), "");
    EXPECT_EQ(macDerivedId({}), "");

    std::vector<HardwareAddress> sixteen;
    for (uint8_t i = 1; i <= 16; ++i)
        sixteen.push_back(address(i));
    const std::string id = macDerivedId(sixteen);
    // The count is written in hex: sixteen addresses give "10-", and with 32 hash digits that
    // makes 35 characters.
    EXPECT_EQ(id.substr(0, 3), "10-");
    EXPECT_EQ(id.size(), 35u);
}

TEST(MachineIdentity, ValidityCountsCharactersOtherThanSpaces) {
    // Needs at least 30 characters other than spaces: 30 pass, 29 fail even with 40 spaces added,
    // and 15 a's plus 15 b's with spaces around them pass.
    EXPECT_TRUE(isValidPcid(std::string(30, 'a')));
    EXPECT_FALSE(isValidPcid(std::string(29, 'a')));
    EXPECT_FALSE(isValidPcid(std::string(29, 'a') + std::string(40, ' ')));
    EXPECT_FALSE(isValidPcid(std::string(80, ' ')));
    EXPECT_TRUE(isValidPcid(" " + std::string(15, 'a') + " " + std::string(15, 'b') + " "));
    // 30 letters followed by a newline fail, so a control character refuses the id whatever its
    // length.
    EXPECT_FALSE(isValidPcid(std::string(30, 'a') + '\n'));
}

TEST(MachineIdentity, SealedTextKeepsOnlyWhatPassesTheCheck) {
    const std::string pcid = "0123456789abcdefghijABCDEFGHIJ+";
    std::string out;
    // Sealing appends check characters to the pcid, encrypts it and Base64-encodes it; unsealing
    // reverses these steps and verifies the checks.
    ASSERT_TRUE(unsealPcid(sealPcid(pcid, settingsCipher()), settingsCipher(), out));
    EXPECT_EQ(out, pcid);

    // Exactly 30 deciphered characters are one too few.
    const std::string thirty(30, 'x');
    std::string cipher;
    ASSERT_EQ(settingsAes().aes_encrypt(thirty.data(), thirty.size(), cipher), 1);
    EXPECT_FALSE(unsealPcid(utility::base64Encode(cipher), settingsCipher(), out));

    // Wrong check characters, garbage, a cut-off text and a flipped byte.
    const std::string unchecked = pcid + "???";
    ASSERT_EQ(settingsAes().aes_encrypt(unchecked.data(), unchecked.size(), cipher), 1);
    EXPECT_FALSE(unsealPcid(utility::base64Encode(cipher), settingsCipher(), out));
    EXPECT_FALSE(unsealPcid("not base64 at all!", settingsCipher(), out));
    const std::string sealed = sealPcid(pcid, settingsCipher());
    EXPECT_FALSE(unsealPcid(sealed.substr(0, sealed.size() - 6), settingsCipher(), out));
    std::string flipped = utility::base64Decode(sealed);
    flipped[flipped.size() - 1] ^= 0x5A;
    EXPECT_FALSE(unsealPcid(utility::base64Encode(flipped), settingsCipher(), out));
    // out still holds the value from the first successful unseal, so none of the failed unseals
    // changed it.
    EXPECT_EQ(out, pcid);
}

// Another writer may seal any identifier of at least 30 characters; only control characters are refused.
TEST(MachineIdentity, SealedBodyNeedsLengthAndNoControlCharacters) {
    const struct {
        std::string body;
        bool accepted;
    } cases[] = {
        {"0123456789 abcdefghi ABCDEFGHIJ", true},  // 29 characters besides the spaces
        {"0123456789abcdefghijABCDEFGH\xC3\xA9", true}, {"                              ", true},
        {"0123456789abcdefghijABCDEFGHIJ\t", false},    {"0123456789abcdefghijABCDEFGHI\x7F", false},
        {"0123456789abcdefghij\nABCDEFGHIJ", false},
    };
    const auto& positions = config::settings().checkPositions;
    for (const auto& c : cases) {
        // Builds each sealed text by hand: the body, then the body's character at each check
        // position. Every case therefore carries valid checks, and only the body rule decides.
        std::string plain = c.body;
        for (int position : positions)
            plain += c.body[static_cast<size_t>(position)];
        std::string cipher;
        ASSERT_EQ(settingsAes().aes_encrypt(plain.data(), plain.size(), cipher), 1);
        std::string out;
        EXPECT_EQ(unsealPcid(utility::base64Encode(cipher), settingsCipher(), out), c.accepted) << c.body;
        // out is declared fresh in each iteration, so an empty out shows that a refusal wrote
        // nothing.
        EXPECT_EQ(out, c.accepted ? c.body : std::string()) << c.body;
    }
}

TEST(MachineIdentity, ShortSealedTextIsRejectedWhateverThePositions) {
    PrivateHome home;
    // With three check positions, a 31-character plain text is a 28-character body plus three
    // checks. That is under the 30-character minimum, so it is refused even though the z's make
    // every check match.
    config::loadSettings(home.write("settings.ini", "[identity]\ncheckPositions=27,28,29\n"));
    const std::string plain(31, 'z');
    std::string cipher;
    ASSERT_EQ(settingsAes().aes_encrypt(plain.data(), plain.size(), cipher), 1);
    std::string out;
    EXPECT_FALSE(unsealPcid(utility::base64Encode(cipher), settingsCipher(), out));
    const std::string pcid = "0123456789abcdefghijABCDEFGHIJ";
    ASSERT_TRUE(unsealPcid(sealPcid(pcid, settingsCipher()), settingsCipher(), out));
    EXPECT_EQ(out, pcid);
    config::loadSettings();
}

class PcidTest : public testing::Test {
  protected:
    // No adapters and no GUID unless a test gives them, so each source is reached on purpose.
    IdentitySources none() {
        IdentitySources sources;
        sources.adapters = [] { return std::vector<HardwareAddress>{}; };
        sources.guid = [] { return std::string(); };
        return sources;
    }

    // Creates the identity key if needed and writes a string value; a failed ASSERT returns from
    // this helper only.
    void writeRegistry(const std::string& name, const std::string& value) {
        utility::RegKey key;
        ASSERT_EQ(key.RegCreate(utility::RegRoot::CurrentUser, kIdentityKey), utility::kRegSuccess);
        ASSERT_EQ(key.RegWrite(name, value), utility::kRegSuccess);
    }

    // The read's result is ignored, so an unopenable key and a missing value both give "", which
    // the tests treat as nothing stored.
    std::string readRegistry(const std::string& name) {
        utility::RegKey key;
        std::string value;
        if (key.RegRegOpen(utility::RegRoot::CurrentUser, kIdentityKey, utility::kKeyRead) ==
            utility::kRegSuccess) {
            key.RegRead(name, value);
        }
        return value;
    }

    // The identity file as another program writes it: UTF-16LE without a terminator.
    void writeIdentityFile(const std::string& text) {
        // Each char is followed by a zero byte, so 'A' becomes 41 00; this is UTF-16LE only for
        // ASCII text.
        std::string bytes;
        for (char c : text)
            bytes += {c, '\0'};
        home_.write("data/zanquist_orvelle.data", bytes);
    }

    PrivateHome home_;
};

TEST_F(PcidTest, FirstRunSealsTheIdentifierAndLaterRunsReadItBack) {
    const std::string fromFile = "FILE-0123456789-0123456789-0123456789";
    writeIdentityFile(fromFile);
    LogCapture log;
    // none() leaves the identity file as the only source that can give an identifier.
    ConfigImp first(none());
    first.useSettings(config::settings());
    EXPECT_EQ(first.getPCIDNew(), fromFile);
    // The log records that both registry lookups failed before the file was used.
    EXPECT_TRUE(log.contains("ConfigImp::getPCIDNew: read pcmac from  user reg error 2"));
    EXPECT_TRUE(log.contains("ConfigImp::getPCIDOld: read rcmac from  user reg error 2"));
    // Stored only when the write handed over runs, on a thread of the caller's choosing, and once.
    EXPECT_EQ(readRegistry("pcidex"), "");
    // takePCIDWrite gives the write once; the second call returns an empty function.
    std::function<void()> write = first.takePCIDWrite();
    ASSERT_TRUE(write);
    EXPECT_FALSE(first.takePCIDWrite());
    // Runs the write on a separate thread to show that storing does not depend on the thread that
    // produced the id.
    std::thread(write).join();
    std::string stored;
    ASSERT_TRUE(unsealPcid(readRegistry("pcidex"), settingsCipher(), stored));
    EXPECT_EQ(stored, fromFile);
    // The identifier is never written to the log.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find(fromFile), std::string::npos) << line;

    // A new process: the sealed copy wins over a changed file, "pcid" and adapters.
    writeIdentityFile("OTHER-0123456789-0123456789-0123456789");
    writeRegistry("pcid", "PLAIN-0123456789-0123456789-0123456789");
    IdentitySources adapters = none();
    adapters.adapters = [] { return std::vector<HardwareAddress>{address(1)}; };
    // A second ConfigImp acts as a new process that, unlike the first, now has an adapter
    // available.
    ConfigImp second(adapters);
    second.useSettings(config::settings());
    EXPECT_EQ(second.getPCIDNew(), fromFile);
    EXPECT_FALSE(second.takePCIDWrite()) << "the sealed copy held: nothing to store";
}

TEST_F(PcidTest, DamagedSealedCopyIsReplaced) {
    const std::string plain = "PLAIN-0123456789-0123456789-0123456789";
    writeRegistry("pcid", plain);
    const std::string good = sealPcid("SEALED-0123456789-0123456789-0123456789", settingsCipher());
    // The damaged values are: not Base64, cut short, first character changed, and too long.
    const std::string damaged[] = {"@@@@", good.substr(0, 20), "A" + good.substr(1), std::string(300, 'Q')};
    for (const std::string& sealed : damaged) {
        writeRegistry("pcidex", sealed);
        ConfigImp imp(none());
        imp.useSettings(config::settings());
        // Each damaged sealed copy falls back to the plain "pcid" value, and the write replaces
        // the sealed copy with one that unseals to it.
        EXPECT_EQ(imp.getPCIDNew(), plain) << sealed;
        imp.takePCIDWrite()();
        std::string stored;
        EXPECT_TRUE(unsealPcid(readRegistry("pcidex"), settingsCipher(), stored)) << sealed;
        EXPECT_EQ(stored, plain);
    }
}

// A key the cipher refuses (the settings file can hold any): nothing is stored, and the log says so.
TEST_F(PcidTest, IdentifierThatCannotBeSealedIsNotStoredAndLogged) {
    writeIdentityFile("FILE-0123456789-0123456789-0123456789");
    config::Settings settings = config::settings();
    // A 17-byte key is not an AES key length; it is set only on the copy passed to this ConfigImp.
    settings.cipherKey = std::string(17, 'k');
    LogCapture log;
    ConfigImp imp(none());
    imp.useSettings(settings);
    // The identifier is still returned; only storing it fails.
    EXPECT_EQ(imp.getPCIDNew(), "FILE-0123456789-0123456789-0123456789");
    std::function<void()> write = imp.takePCIDWrite();
    ASSERT_TRUE(write);
    write();
    EXPECT_EQ(readRegistry("pcidex"), "");
    EXPECT_TRUE(log.contains("ConfigImp::takePCIDWrite: pcid not sealed, not stored"));
}

TEST_F(PcidTest, SourcesAreTriedInOrder) {
    // "pcid" of spaces around too few characters is refused; the file comes next.
    writeRegistry("pcid", std::string(20, ' ') + std::string(29, 'p') + std::string(20, ' '));
    const std::string fromFile = "FILE-0123456789-0123456789-0123456789";
    writeIdentityFile(fromFile);
    EXPECT_EQ(ConfigImp(none()).getPCIDOld(), fromFile);

    // A file of 30 bytes or fewer, or one that is not text, is skipped; adapters come next.
    IdentitySources sources = none();
    sources.adapters = [] { return std::vector<HardwareAddress>{address(0x0A)}; };
    for (const std::string& bytes : {std::string(30, 'a'), std::string(100, '\xFF'), std::string(64, '\0')}) {
        home_.write("data/zanquist_orvelle.data", bytes);
        // Each skipped file gives the hash of the single adapter address, the same value as in the
        // AdapterId test.
        EXPECT_EQ(ConfigImp(sources).getPCIDOld(), "72b12b091d9d9be451b44c48f012319d");
    }
    // No adapters: the GUID; no GUID either: 32 digits.
    sources.adapters = [] { return std::vector<HardwareAddress>{}; };
    sources.guid = [] { return std::string("3F2504E0_4F89_11d3_9A0C_0305E82C3301"); };
    EXPECT_EQ(ConfigImp(sources).getPCIDOld(), "3F2504E0_4F89_11d3_9A0C_0305E82C3301");
    // With no source at all, the result must be 32 decimal digits; only its form is checked, not
    // its value.
    const std::string digits = ConfigImp(none()).getPCIDOld();
    EXPECT_EQ(digits.size(), 32u);
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

TEST_F(PcidTest, IdentityFileThatIsNotARegularFileIsSkipped) {
    // A folder opens but cannot be read; a FIFO without a writer would block the open for ever.
    const std::string path = home_.dataDir() + "/zanquist_orvelle.data";
    // The unary + turns each captureless lambda into a plain function pointer, so both share one
    // type in the initializer list.
    for (auto make :
         {+[](const char* p) { return mkdir(p, 0700); }, +[](const char* p) { return mkfifo(p, 0600); }}) {
        ASSERT_EQ(make(path.c_str()), 0);
        IdentitySources sources = none();
        sources.adapters = [] { return std::vector<HardwareAddress>{address(0x0A)}; };
        EXPECT_EQ(ConfigImp(sources).getPCIDOld(), "72b12b091d9d9be451b44c48f012319d");
        // Removes the entry so the next iteration can create a different kind of file at the same
        // path.
        ASSERT_EQ(remove(path.c_str()), 0);
    }
}

// Uses the real sources. When the machine has adapters, the id must equal the adapter-derived one,
// and a second call must return the same id.
TEST_F(PcidTest, RealAdaptersGiveTheMachinesOwnIdentifier) {
    ConfigImp config;
    const std::string fromAdapters = macDerivedId(linkLayerAddresses());
    const std::string id = config.getPCIDNew();
    EXPECT_TRUE(isValidPcid(id));
    if (!fromAdapters.empty()) {
        EXPECT_EQ(id, fromAdapters);
    }
    EXPECT_EQ(config.getPCIDNew(), id);
}

}  // namespace
