/*
 * Spoils the good package in three ways, writes each to a file and serves it instead of the good
 * one. Every case must end in the download error box, with the log naming the refusal, no
 * installer run, no package kept on disk and download_fail as the last event. Each RefusedCase
 * pairs a maker function with the reason expected in the log, and PrintTo and the name lambda both
 * use the case name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "standin/services/harness/openssl_signing.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/event_catalogue.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;

// Folder of test publisher keys and certificates, given by the build.
const fs::path kPublishers = MIRELO_TEST_PUBLISHERS;

// The good package's content signed by a publisher no anchor vouches for.
bool signedByStranger(const fs::path& out, std::string* why) {
    // The content goes to a sibling file, out plus ".content", which is then signed into out; why
    // receives the tool's message on failure.
    const fs::path content = out.string() + ".content";
    return standin::writePackageContent(MIRELO_JOB_PACKAGE, content) &&
           standin::signWithOpensslTool(content, kPublishers / "other.key", kPublishers / "other.pem", out,
                                        why);
}

// The good package with one byte of its content changed.
bool tampered(const fs::path& out, std::string*) {
    std::string bytes = standin::readFile(MIRELO_JOB_PACKAGE);
    // Flips one bit of the middle byte, e.g. index 500 of a 1000-byte package, so the size stays
    // and only the signature check can catch it.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
    return static_cast<bool>(std::ofstream(out, std::ios::binary) << bytes);
}

// The good package cut inside its signature block, so that the trailer and the magic are gone.
bool signatureCut(const fs::path& out, std::string*) {
    const std::string bytes = standin::readFile(MIRELO_JOB_PACKAGE);
    // Drops the last 200 bytes; the log then gives "no signature magic at the end" as the reason.
    return static_cast<bool>(std::ofstream(out, std::ios::binary) << bytes.substr(0, bytes.size() - 200));
}

struct RefusedCase {
    std::string name;
    // Writes the spoiled package to out and returns false when it cannot, possibly filling why.
    bool (*make)(const fs::path& out, std::string* why);
    // What the program's log gives as the reason.
    std::string reason;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedPackageTest : public EndToEndTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPackageTest, EndsInTheDownloadErrorBoxWithNothingInstalled) {
    const RefusedCase& c = GetParam();
    const fs::path package = folder->path() / "package.run";
    std::string why;
    ASSERT_TRUE(c.make(package, &why)) << why;
    // packageFile makes the services serve this file in place of the good package.
    prepare({.offerName = kPlainOffer, .packageFile = package.string()});
    const standin::WindowDriver driver = start();
    ASSERT_EQ(standin::pressInstall(*job, driver, left()), "");
    ASSERT_TRUE(driver.waitForWindow(standin::kDownloadErrorBox, left())) << "no download error box";
    ASSERT_TRUE(job->waitForEvent("download_fail", left()));
    ASSERT_TRUE(job->waitForLog("package refused: " + c.reason, left())) << job->programLog();

    // No "package signature ok" line appears, so no spoiled package passed verification.
    EXPECT_EQ(job->programLog().find("package signature ok"), std::string::npos);
    EXPECT_EQ(job->installFolder(), "") << "the installer ran";
    EXPECT_TRUE(job->playerRecord().empty());
    // Uses the size of the spoiled file, since that is what was served.
    EXPECT_FALSE(holdsFileOfSize(job->home().string(), fs::file_size(package))) << "the package was kept";
    expectCatalogueRows(job->events(),
                        {{"start_download", {{"ext_field", "mirelo9_x_10086_x"}}},
                         {"downloader_start_install", {}},
                         {"downloader_start_install_success", {}},
                         {"download_fail", {{"failure_reason", "-?[0-9]+_-?[0-9]+"}, {"fail_url", ".+"}}}},
                        "10086");
}

// Each case's name becomes its test name, e.g. ".../Tampered".
INSTANTIATE_TEST_SUITE_P(
    Packages, RefusedPackageTest,
    ::testing::Values(RefusedCase{"UnknownPublisher", signedByStranger, "signature refused"},
                      RefusedCase{"Tampered", tampered, "signature refused"},
                      RefusedCase{"SignatureBlockCut", signatureCut, "no signature magic at the end"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e_test
