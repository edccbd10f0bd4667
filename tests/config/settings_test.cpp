/*
 * Tests loading of the INI settings file through config::loadSettings, reading back the
 * process-wide config::settings() and the log lines each load writes. The tests cover the fixed
 * defaults, a file that replaces every value, malformed lines and unknown keys, refused hosts and
 * URLs, out-of-range identity and telemetry values, and the environment variable that names the
 * file. The settings are one global, so every test reloads before it checks. TearDown loads again
 * with no path so no test sees another's values. Each LogCapture counts exactly the lines one load
 * writes.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "standin/services/harness/log_capture.h"
#include "tests/support/private_home.h"

namespace {

using standin::LogCapture;
using test_support::PrivateHome;

// Each test gets its own temporary home, so files written here vanish after the test.
class SettingsTest : public testing::Test {
  protected:
    // Back to the defaults for the next test (no file beside the test program).
    void TearDown() override { config::loadSettings(); }

    PrivateHome home_;
};

// A missing file is not an error: the load keeps every default and logs that the file was not
// found.
TEST_F(SettingsTest, DefaultsHoldTheFixedValues) {
    LogCapture log;
    config::loadSettings(home_.root() + "/none.ini");
    const config::Settings& s = config::settings();
    // The key is compared with an explicit length of 16 because it ends in a NUL byte, which a
    // plain literal comparison would stop at.
    EXPECT_EQ(s.cipherKey, std::string("korvamu19740825\0", 16));
    EXPECT_EQ(s.cipherIv.size(), 16u);
    EXPECT_EQ(s.telemetrySalt.size(), 19u);
    EXPECT_GT(s.telemetryMultiplier, 0);
    EXPECT_EQ(s.overrideFilePath, "/etc/orvelleex");
    // 30 is the first refused position, as the out-of-range test shows.
    for (int position : s.checkPositions)
        EXPECT_LT(position, 30);
    for (const std::string* host :
         {&s.resourceHost, &s.downloadHost, &s.apiHost, &s.serviceHost, &s.collectionHost}) {
        // rfind with a start of 0 only matches at the front, so this is a starts-with check on the
        // scheme.
        EXPECT_EQ(host->rfind("https://", 0), 0u) << *host;
    }
    // The homepage's rule is plain http.
    EXPECT_EQ(s.homepageHost.rfind("http://", 0), 0u) << s.homepageHost;
    EXPECT_TRUE(log.contains("none.ini not found"));
}

// Hosts may be plain http here, spaces around '=' are trimmed, and key names match without regard
// to case ("API" sets apiHost).
TEST_F(SettingsTest, GoodFileReplacesEveryValue) {
    LogCapture log;
    const std::string path = home_.write("etc/settings.ini",
                                         "; stand-in services\n"
                                         "[hosts]\n"
                                         "resource = http://127.0.0.1:8080/\n"
                                         "download=http://127.0.0.1:8081\n"
                                         "API=https://[::1]:8443\n"
                                         "service=http://localhost:9\n"
                                         "collection=http://127.0.0.1:7\n"
                                         "homepage=http://127.0.0.1:6\n"
                                         "[urls]\n"
                                         "help=https://help.test/install?from=downloader\n"
                                         "customerService=http://127.0.0.1:6/chat\n"
                                         "[files]\n"
                                         "override=/tmp/orvelleex\n"
                                         "kvmDevice=/tmp/kvm\n"
                                         "trustAnchors=publisher.pem: /keys/second.pem\n"
                                         "[telemetry]\n"
                                         "salt=abcdefghij0123456789\n"
                                         "multiplier=3\n"
                                         "[identity]\n"
                                         "cipherKey=shortkey\n"
                                         "cipherIv=0000111122223333\n"
                                         "checkPositions=0, 1,29\n");
    config::loadSettings(path);
    const config::Settings& s = config::settings();
    // The trailing slash of the written value is dropped.
    EXPECT_EQ(s.resourceHost, "http://127.0.0.1:8080");
    EXPECT_EQ(s.downloadHost, "http://127.0.0.1:8081");
    EXPECT_EQ(s.apiHost, "https://[::1]:8443");
    EXPECT_EQ(s.serviceHost, "http://localhost:9");
    EXPECT_EQ(s.helpUrl, "https://help.test/install?from=downloader");
    EXPECT_EQ(s.customerServiceUrl, "http://127.0.0.1:6/chat");
    EXPECT_EQ(s.overrideFilePath, "/tmp/orvelleex");
    EXPECT_EQ(s.kvmDevice, "/tmp/kvm");
    // The list splits on ':' and trims spaces; a relative entry is resolved against the settings
    // file's own folder, here home/etc.
    EXPECT_EQ(s.trustAnchors,
              (std::vector<std::string>{home_.root() + "/etc/publisher.pem", "/keys/second.pem"}));
    EXPECT_EQ(s.telemetryMultiplier, 3);
    // A shorter key is padded with NUL bytes to 16: "shortkey" has 8 characters, so 8 NULs follow.
    EXPECT_EQ(s.cipherKey, std::string("shortkey\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(s.cipherIv, "0000111122223333");
    // Spaces after the commas are accepted.
    EXPECT_EQ(s.checkPositions, (std::array<int, 3>{0, 1, 29}));
    // The salt line holds 20 characters, one too many: refused, the default stays.
    EXPECT_EQ(s.telemetrySalt.size(), 19u);
    // The ';' comment line logs nothing, so the refused salt is the only line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("[telemetry] salt"), std::string::npos);
}

TEST_F(SettingsTest, UnknownKeysAndMalformedLinesAreLoggedAndSkipped) {
    LogCapture log;
    const std::string path = home_.write("settings.ini",
                                         "orphan=1\n"
                                         "[hosts]\n"
                                         "resource=http://127.0.0.1:1\n"
                                         "just some words\n"
                                         "=no key\n"
                                         "colour=blue\n"
                                         "[extra]\n"
                                         "resource=http://127.0.0.1:2\n"
                                         "download=http://127.0.0.1:3\n");
    config::loadSettings(path);
    // The good line applies even though malformed lines follow it in the same section.
    EXPECT_EQ(config::settings().resourceHost, "http://127.0.0.1:1");
    EXPECT_EQ(config::settings().downloadHost, "https://dl.mirelo.example");
    EXPECT_TRUE(log.contains("line 1 is malformed"));
    EXPECT_TRUE(log.contains("line 4 is malformed"));
    EXPECT_TRUE(log.contains("line 5 is malformed"));
    EXPECT_TRUE(log.contains("unknown setting [hosts] colour"));
    EXPECT_TRUE(log.contains("unknown setting [extra] resource"));
    EXPECT_TRUE(log.contains("unknown setting [extra] download"));
    EXPECT_EQ(log.lines().size(), 6u);
}

// Each refused host fails one rule: a scheme other than http or https, no host, user info, a path,
// a query, a port that is not a number, a space, or an empty host before the port.
TEST_F(SettingsTest, HostsThatAreNotHttpUrlsAreRefused) {
    const char* const refused[] = {
        "ftp://127.0.0.1",       "file:///etc/passwd", "127.0.0.1:8080",    "http://",
        "http://user@evil.test", "http://a.test/path", "http://a.test?x=1", "http://a.test:port",
        "javascript:alert(1)",   "http://a b.test",    "https://:80",
    };
    for (const char* host : refused) {
        LogCapture log;
        config::loadSettings(home_.write("bad.ini", std::string("[hosts]\nresource=") + host + "\n"));
        EXPECT_EQ(config::settings().resourceHost, "https://res.mirelo.example") << host;
        EXPECT_TRUE(log.contains("bad value of setting [hosts] resource")) << host;
    }
    // URLs may carry a path and query, but a file scheme or a space is still refused.
    config::loadSettings(
        home_.write("url.ini", "[urls]\nhelp=file:///etc/passwd\ncustomerService=http://x.test/a b\n"));
    EXPECT_EQ(config::settings().helpUrl, "https://help.mirelo.example/install-error.html");
    EXPECT_EQ(config::settings().customerServiceUrl, "https://chat.mirelo.example/");
}

// Six values are refused, one log line each. The key has 17 characters, one over 16. The IV holds
// letters, where the accepted IVs hold only digits. A position is 30, the multiplier is negative,
// and two paths are relative.
TEST_F(SettingsTest, IdentityAndTelemetryValuesOutOfRangeKeepTheDefaults) {
    LogCapture log;
    config::loadSettings(home_.write("bad.ini",
                                     "[identity]\n"
                                     "cipherKey=seventeen chars!!\n"
                                     "cipherIv=12345678901234ab\n"
                                     "checkPositions=1,2,30\n"
                                     "[telemetry]\n"
                                     "multiplier=-4\n"
                                     "[files]\n"
                                     "override=relative/orvelleex\n"
                                     "kvmDevice=dev/kvm\n"));
    const config::Settings& s = config::settings();
    EXPECT_EQ(s.cipherKey, std::string("korvamu19740825\0", 16));
    EXPECT_EQ(s.cipherIv, "3807215946102857");
    EXPECT_EQ(s.checkPositions, (std::array<int, 3>{3, 17, 26}));
    EXPECT_EQ(s.telemetryMultiplier, 7919);
    EXPECT_EQ(s.overrideFilePath, "/etc/orvelleex");
    EXPECT_EQ(s.kvmDevice, "/dev/kvm");
    EXPECT_EQ(log.lines().size(), 6u);
    // Values of the identity settings are never written to the log.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("seventeen"), std::string::npos);
}

// With no path given, the file named by MIRELO_SETTINGS is read.
TEST_F(SettingsTest, EnvironmentNamesTheFileWhenNoPathIsGiven) {
    LogCapture log;
    setenv("MIRELO_SETTINGS", home_.write("env.ini", "[hosts]\napi=http://127.0.0.1:4242\n").c_str(), 1);
    config::loadSettings();
    EXPECT_EQ(config::settings().apiHost, "http://127.0.0.1:4242");

    // An explicit path wins while the variable is still set.
    config::loadSettings(home_.write("explicit.ini", "[hosts]\napi=http://127.0.0.1:5151\n"));
    EXPECT_EQ(config::settings().apiHost, "http://127.0.0.1:5151");

    setenv("MIRELO_SETTINGS", (home_.root() + "/missing.ini").c_str(), 1);
    config::loadSettings();
    // Reading apiHost back at its default shows that each load starts from the defaults rather
    // than from the previous load.
    EXPECT_EQ(config::settings().apiHost, "https://api.mirelo.example");
    EXPECT_TRUE(log.contains("missing.ini not found"));
    // Unset before TearDown, whose path-less load would otherwise read the variable again.
    unsetenv("MIRELO_SETTINGS");
}

}  // namespace
