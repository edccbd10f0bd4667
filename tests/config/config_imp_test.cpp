/*
 * Tests ConfigImp: how each edition type maps to names, folders, registry keys, shortcut names and
 * package URLs, how service URLs are built from the [hosts] section of a settings file, how
 * package file paths are made, and how a player path is kept per edition in a file under a private
 * home. The fixture loads a settings file with four loopback hosts on ports 1 to 4, so each URL
 * shows which host built it. TearDown then calls loadSettings() without a file.
 */
#include "config/config_imp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/settings.h"
#include "tests/support/private_home.h"

namespace {

using test_support::PrivateHome;

// Matching ignores case. A missing number, an unclosed parenthesis or an empty token gives
// nullopt. A default-constructed ConfigImp reports the edition named in the last check.
TEST(Edition, TokensMatchWithoutRegardToCase) {
    EXPECT_EQ(editionFromToken("MIRELO5(64)"), kMirelo5x64);
    EXPECT_EQ(editionFromToken("Mirelo9"), kMirelo9);
    EXPECT_EQ(editionFromToken("mirelo14"), kMirelo14);
    EXPECT_EQ(editionFromToken("mirelo5"), kMirelo5);
    EXPECT_EQ(editionFromToken("mirelo"), std::nullopt);
    EXPECT_EQ(editionFromToken("mirelo5(64"), std::nullopt);
    EXPECT_EQ(editionFromToken(""), std::nullopt);
    EXPECT_EQ(ConfigImp().editionType(), kMirelo14);
}

class ConfigImpTest : public testing::Test {
  protected:
    void SetUp() override {
        config::loadSettings(home_.write("settings.ini",
                                         "[hosts]\nresource=http://127.0.0.1:1\ndownload=http://127.0.0.1:2\n"
                                         "api=http://127.0.0.1:3\nhomepage=http://127.0.0.1:4\n"));
        // Runs after loadSettings so that ConfigImp picks up the test hosts instead of whatever
        // was loaded before.
        config_.useSettings(config::settings());
    }
    void TearDown() override { config::loadSettings(); }

    PrivateHome home_;
    ConfigImp config_;
};

// Editions that share a name prefix each get their own name, folder, registry key, shortcut and
// package. The package URL comes from the resource host (:1) or the download host (:2), depending
// on the edition.
TEST_F(ConfigImpTest, SharedEditionsKeepTheirOwnPackage) {
    config_.setEditionType(kMirelo5x64);
    EXPECT_EQ(config_.getEditionName(), "Mirelo64");
    EXPECT_EQ(config_.getInstallSubFolder(), "orvelle/Mirelo64/");
    EXPECT_EQ(config_.getRegistryKey(), "Software\\orvelle\\Mirelo64");
    EXPECT_EQ(config_.getShortcutName(), "Mirelo模拟器64.desktop");
    EXPECT_EQ(config_.getDefaultPackageUrl(), "http://127.0.0.1:1/download/release/mrinst5(64).exe");

    config_.setEditionType(kMirelo5);
    EXPECT_EQ(config_.getRegistryKey(), "Software\\orvelle\\Mirelo");
    EXPECT_EQ(config_.getShortcutName(), "Mirelo模拟器5.desktop");

    config_.setEditionType(kMirelo14);
    EXPECT_EQ(config_.getDefaultPackageUrl(), "http://127.0.0.1:2/download/orvelle14/mrinst.exe");
}

// Every value outside the table, whether 0, negative or large, falls back to the same default name
// and key, an empty shortcut name, and a package on the resource host.
TEST_F(ConfigImpTest, ValuesOutsideTheTableReadAsMirelo3) {
    for (int32_t type : {0, -1, 7, 1000}) {
        config_.setEditionType(type);
        EXPECT_EQ(config_.getEditionName(), "Mirelo3") << type;
        EXPECT_EQ(config_.getRegistryKey(), "Software\\Zanquist2\\vurezeda") << type;
        EXPECT_EQ(config_.getShortcutName(), "") << type;
        EXPECT_EQ(config_.getDefaultPackageUrl(), "http://127.0.0.1:1/download/release/mrinst3.0.exe")
            << type;
    }
}

TEST_F(ConfigImpTest, ServiceAddressesFollowTheHosts) {
    EXPECT_EQ(config_.getConfigUrl(), "http://127.0.0.1:1/mr/orvelleex");
    EXPECT_EQ(config_.getHomepageUrl(), "http://127.0.0.1:4/");
    EXPECT_EQ(config_.getLanguageFile(), "language/downloader_cn.xml");
    // An empty package name leaves the packageName parameter out entirely.
    EXPECT_EQ(config_.getProfileUrl("o123", ""), "http://127.0.0.1:3/mnq/properties?openid=o123");
    EXPECT_EQ(config_.getProfileUrl("o123", "com.example.game"),
              "http://127.0.0.1:3/mnq/properties?openid=o123&packageName=com.example.game");
    // Text from a file name cannot add parameters of its own.
    EXPECT_EQ(config_.getProfileUrl("a&b=c#d", "x y"),
              "http://127.0.0.1:3/mnq/properties?openid=a%26b%3Dc%23d&packageName=x%20y");
}

TEST_F(ConfigImpTest, PackageFileStaysInsideItsFolder) {
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(config_.getPackageFilePath("/home/u/orvelle/Mirelo9", "0900020302"),
              "/home/u/orvelle/Mirelo9/mrinst_0900020302.exe");
    EXPECT_EQ(config_.getPackageFilePath("/home/u/orvelle/Mirelo9/", "0900020302"),
              "/home/u/orvelle/Mirelo9/mrinst_0900020302.exe");
    // Slashes in the version become underscores, so the name stays one file inside the given
    // folder.
    EXPECT_EQ(config_.getPackageFilePath("/d", "../../etc/x"), "/d/mrinst_.._.._etc_x.exe");
}

TEST_F(ConfigImpTest, PlayerPathIsKeptPerEdition) {
    EXPECT_EQ(config_.readPlayerPath(), "");
    config_.setEditionType(kMirelo9);
    config_.savePlayerPath("/home/u/orvelle/Mirelo9/");
    config_.setEditionType(kMirelo4);
    config_.savePlayerPath("/media/其他/Mirelo4/");
    EXPECT_EQ(config_.readPlayerPath(), "/media/其他/Mirelo4/");
    config_.setEditionType(kMirelo9);
    EXPECT_EQ(config_.readPlayerPath(), "/home/u/orvelle/Mirelo9/");

    std::ifstream file(home_.dataDir() + "/downloader/downloading.ini");
    std::stringstream text;
    text << file.rdbuf();
    // Entries are saved as an INI [playerVersion] section, keyed by the edition's number and in
    // the order they were written.
    EXPECT_EQ(text.str(), "[playerVersion]\n3=/home/u/orvelle/Mirelo9/\n1=/media/其他/Mirelo4/\n");

    // The success path clears the entry.
    config_.savePlayerPath("");
    // Saving an empty path makes the read give an empty string again.
    EXPECT_EQ(config_.readPlayerPath(), "");
}

}  // namespace
