/*
 * Tests URI detection, and the opening of URLs and documents through a private desktop set up in a
 * temporary home. A shell script registered as the default handler for http, https and text/plain
 * appends its argument to a file and renames it into place. After each open, the test polls for
 * that file.
 */
#include "utility/desktop_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"
#include "utility/process.h"

using namespace utility;
using utility_test::readText;
using utility_test::writeText;

namespace {

TEST(DesktopActions, UriDetection) {
    EXPECT_TRUE(usystem::looksLikeUri("https://example.test/x"));
    EXPECT_TRUE(usystem::looksLikeUri("mailto:someone@example.test"));
    EXPECT_FALSE(usystem::looksLikeUri("C:\\Windows"));
    EXPECT_FALSE(usystem::looksLikeUri("/home/u/a:b"));
    // A drive letter, a colon after a slash and a leading digit are none of them taken as a
    // scheme.
    EXPECT_FALSE(usystem::looksLikeUri("1ab:x"));
    EXPECT_FALSE(usystem::looksLikeUri(""));
}

// A private desktop with one browser: a launcher for http(s) URLs that records what it was given. GIO
// reads the XDG folders once per process, so everything runs in one test.
TEST(DesktopActions, UrlsAndDocumentsOpenInTheDefaultApplication) {
    utility_test::TempHome home;
    standin::LogCapture log;
    const std::string opened = home.path("opened");
    const std::string browser = home.path("browser.sh");
    // The script writes to a .part file and then moves it, so the watched file appears complete
    // and the poller never reads half a line.
    writeText(browser, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + opened + ".part && mv " + opened + ".part " +
                           opened + "\n");
    ::chmod(browser.c_str(), 0755);
    std::filesystem::create_directories(home.path("data/applications"));
    std::filesystem::create_directories(home.path("config"));
    writeText(home.path("data/applications/mr-test-browser.desktop"),
              "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + browser +
                  " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/plain;\n");
    writeText(home.path("config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/http=mr-test-browser.desktop\n"
              "x-scheme-handler/https=mr-test-browser.desktop\ntext/plain=mr-test-browser.desktop\n");

    // Polls with no time limit, then removes the file so that the next open is waited for afresh.
    auto waitForOpened = [&] {
        while (!std::filesystem::exists(opened))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string text = readText(opened);
        std::filesystem::remove(opened);
        return text;
    };

    ASSERT_TRUE(usystem::openUrl("https://help.example.test/faq?id=1&x=2"));
    EXPECT_EQ(waitForOpened(), "https://help.example.test/faq?id=1&x=2\n");

    // An http URL given to process::shell reaches the same handler as openUrl; the second argument
    // does not show up in what the script records.
    EXPECT_TRUE(process::shell("http://www.example.test/", "ignored", false, true));
    EXPECT_EQ(waitForOpened(), "http://www.example.test/\n");

    const std::string document = home.path("read me.txt");
    writeText(document, "text");
    EXPECT_TRUE(process::shell(document, "", false, true));
    const std::string received = waitForOpened();
    // The handler may get a file URI with the space percent-encoded, or the plain path; either is
    // accepted.
    EXPECT_TRUE(received == "file://" + home.path("read%20me.txt") + "\n" || received == document + "\n")
        << received;
}

}  // namespace
