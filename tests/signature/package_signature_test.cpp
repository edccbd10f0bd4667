/*
 * Attacks the package signature check one case at a time: random content is signed with the case's
 * test publisher keys, the case's tamper function changes the signed file, and the result is
 * checked against the case's trust anchors. openVerifiedPackage and checkPackageSignature must
 * agree on every file. An accepted package reports the unsigned content size and logs no refusal.
 * A refused one gives a reason holding the case's text, and that same reason appears in the log.
 * Separate tests cover paths that are not regular files and a package signed outside the project's
 * signer.
 */
#include "download/signature/package_signature.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "download/signature/signature_block.h"
#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/openssl_signing.h"
#include "standin/services/harness/temp_folder.h"
#include "standin/signer/package_signer.h"

namespace {

const std::string kPublishers = MIRELO_TEST_PUBLISHERS;

std::string randomBytes(std::size_t size) {
    // A fixed seed gives the same content on every run, so a failing case can be reproduced.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// kUnreadableCrl pairs a copy of the publisher anchor with a garbage CRL beside it; kMissingFile
// names a file that does not exist.
enum class Anchors { kPublisher, kBoth, kUnreadableCrl, kMissingFile };

// A change made to the signed file after signing; the unsigned content and the signed file come in.
using Tamper = void (*)(const std::string& content, std::string& file);

struct AttackCase {
    std::string name;
    std::vector<std::string> signers;  // names of keys and certificates in the test publishers
    Anchors anchors;
    Tamper tamper;
    std::string reason;  // empty when the package is accepted, else a part of the refusal
};

void PrintTo(const AttackCase& c, std::ostream* out) {
    *out << c.name;
}

// Leaves the signed file as it is, for cases about who signed it.
void keep(const std::string&, std::string&) {}

// The signed file is content, then the signature, then a fixed-size tail, so the signature size is
// what remains: for example 1000 content bytes in a 3000-byte file leave 2000 minus the tail size.
std::size_t signatureSize(const std::string& content, const std::string& file) {
    return file.size() - content.size() - download::kSignatureTailSize;
}

const AttackCase kCases[] = {
    {"SignedByThePublisher", {"publisher"}, Anchors::kPublisher, keep, ""},
    {"SignedByASecondTrustedPublisherWithoutCrl", {"other"}, Anchors::kBoth, keep, ""},
    {"SignedByAnotherPublisher", {"other"}, Anchors::kPublisher, keep, "unable to get local issuer"},
    {"ExpiredCertificate", {"publisher-expired"}, Anchors::kPublisher, keep, "certificate has expired"},
    {"RevokedCertificate", {"publisher-revoked"}, Anchors::kPublisher, keep, "certificate revoked"},
    {"CertificateNotForCodeSigning", {"publisher-server"}, Anchors::kPublisher, keep, "not a code-signing"},
    {"IssuedByALeafThatIsNoCa", {"publisher-sub"}, Anchors::kPublisher, keep, "invalid CA certificate"},
    {"TwoSigners", {"publisher", "publisher-twin"}, Anchors::kPublisher, keep, "exactly one signer"},
    {"TwoSignersOneUntrusted", {"publisher", "other"}, Anchors::kBoth, keep, "exactly one signer"},
    {"UnreadableCrlLeavesItsAnchorOut",
     {"publisher"},
     Anchors::kUnreadableCrl,
     keep,
     "no usable trust anchor"},
    {"MissingAnchorFile", {"publisher"}, Anchors::kMissingFile, keep, "no usable trust anchor"},
    {"NoSignature",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string& content, std::string& file) { file = content; },
     "no signature magic"},
    {"FlippedContentByte",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string&, std::string& file) { file[1000] ^= 0x01; },
     "content verify error"},
    {"FlippedLastContentByte",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string& content, std::string& file) { file[content.size() - 1] ^= 0x80; },
     "content verify error"},
    {"FlippedSignatureByte",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string& content, std::string& file) {
         // Changes a byte 8 bytes before the end of the signature, inside the CMS structure and
         // past the signed content.
         file[content.size() + signatureSize(content, file) - 8] ^= 0x01;
     },
     "verification failure"},
    {"FlippedLengthByte",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string&, std::string& file) {
         // Changes the tail at offset 11, which the case name calls a length byte; the expected
         // refusal is that the signature field then holds no CMS message.
         file[file.size() - download::kSignatureTailSize + 11] ^= 0x01;
     },
     "not a CMS message"},
    {"NonZeroTrailerField",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string&, std::string& file) { file[file.size() - download::kSignatureTailSize] = 1; },
     "not a CMS one"},
    {"ByteAppendedAfterTheMagic",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string&, std::string& file) { file += '\n'; },
     "no signature magic"},
    {"MagicCutShort",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string&, std::string& file) { file.pop_back(); },
     "no signature magic"},
    {"ByteAfterTheCmsInsideTheSignatureField",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string& content, std::string& file) {
         // The CMS is kept, one zero byte is added after it, and a new tail records the longer
         // size, so the field stays consistent and only the trailing byte is wrong.
         const std::size_t size = signatureSize(content, file);
         file = content + file.substr(content.size(), size) + '\0' +
                download::composeSignatureTail(static_cast<std::uint32_t>(size + 1));
     },
     "bytes after the CMS message"},
    {"SignedContentCutShort",
     {"publisher"},
     Anchors::kPublisher,
     [](const std::string&, std::string& file) { file.erase(0, 1); },
     "content verify error"},
};

class PackageSignatureAttackTest : public ::testing::TestWithParam<AttackCase> {
  protected:
    // Builds the trust anchors for a case; two cases write files into the fixture's folder, so it
    // is not const over that folder's contents.
    std::vector<std::string> anchorsFor(Anchors anchors) const {
        switch (anchors) {
            case Anchors::kPublisher:
                return {kPublishers + "/publisher-ca.pem"};
            case Anchors::kBoth:
                return {kPublishers + "/publisher-ca.pem", kPublishers + "/other-ca.pem"};
            case Anchors::kUnreadableCrl:
                // The CRL is named after the anchor with .crl appended; the case expects that
                // anchor to be dropped, leaving none usable.
                folder_.write("anchor.pem.crl",
                              "-----BEGIN X509 CRL-----\ngarbage\n-----END X509 CRL-----\n");
                return {folder_.write("anchor.pem", standin::readFile(kPublishers + "/publisher-ca.pem"))};
            case Anchors::kMissingFile:
                return {folder_.file("missing.pem")};
        }
        // Reached only for a value outside the enum, which gives no anchors at all.
        return {};
    }

    standin::TempFolder folder_;
};

TEST_P(PackageSignatureAttackTest, AcceptsOnlyOneValidCodeSigningSignatureOverTheWholeContent) {
    const AttackCase& c = GetParam();
    // The size is not a round number, so the content does not end on a block boundary.
    const std::string content = randomBytes(200 * 1024 + 3);
    const std::string unsignedFile = folder_.write("content.bin", content);
    std::vector<standin::SigningKey> keys;
    for (const std::string& signer : c.signers)
        keys.push_back({kPublishers + "/" + signer + ".key", kPublishers + "/" + signer + ".pem"});
    std::string why;
    ASSERT_TRUE(standin::signPackage(unsignedFile, folder_.file("signed.bin"), keys, &why)) << why;
    std::string file = standin::readFile(folder_.file("signed.bin"));
    c.tamper(content, file);
    const std::string package = folder_.write("package.bin", file);
    const std::vector<std::string> anchors = anchorsFor(c.anchors);

    // The capture starts before the checks so the refusal lines they log are caught.
    standin::LogCapture log;
    const std::optional<download::VerifiedPackage> verified =
        download::openVerifiedPackage(package, anchors, &why);
    // Both entry points run on the same file; the next line requires them to agree.
    const bool checked = download::checkPackageSignature(package, anchors);

    EXPECT_EQ(checked, verified.has_value());
    if (c.reason.empty()) {
        ASSERT_TRUE(verified) << why;
        EXPECT_EQ(verified->contentSize, content.size());
        EXPECT_FALSE(log.contains("package refused"));
    } else {
        EXPECT_FALSE(verified);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // The logged refusal must carry exactly the reason that was returned.
        EXPECT_TRUE(log.contains("package refused: " + why));
    }
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageSignatureAttackTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(PackageSignatureTest, RefusesWhatIsNotARegularFile) {
    standin::TempFolder folder;
    const std::vector<std::string> anchors{kPublishers + "/publisher-ca.pem"};
    std::string why;
    // A folder path, a device and a missing file must all be refused.
    EXPECT_FALSE(download::openVerifiedPackage(folder.slashed(), anchors, &why));
    EXPECT_FALSE(download::checkPackageSignature("/dev/zero", anchors));
    EXPECT_FALSE(download::checkPackageSignature(folder.file("missing"), anchors));
}

// Made with the openssl command line and a block laid out by hand, not by the project's signer.
TEST(PackageSignatureTest, AcceptsAPackageSignedWithTheOpensslTool) {
    standin::TempFolder folder;
    const std::string content = randomBytes(100000);
    const std::string contentFile = folder.write("content", content);
    const std::string package = folder.file("package.run");
    std::string why;
    ASSERT_TRUE(standin::signWithOpensslTool(contentFile, kPublishers + "/publisher.key",
                                             kPublishers + "/publisher.pem", package, &why))
        << why;
    const auto verified = download::openVerifiedPackage(package, {kPublishers + "/publisher-ca.pem"}, &why);
    ASSERT_TRUE(verified) << why;
    // The reported size excludes the signature and tail, matching the unsigned content.
    EXPECT_EQ(verified->contentSize, content.size());
}

}  // namespace
