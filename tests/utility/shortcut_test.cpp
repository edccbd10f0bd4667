/*
 * Tests usystem::resolveShortcutFromFile and the desktop_entry helpers for quoting and parsing
 * Exec values. The resolver takes a .lnk or .desktop path, reads the .desktop file with the same
 * stem, and returns the program of its Exec line. It returns 0 on success and kEFail for names
 * that cannot be shortcuts. For launchers that cannot be read or parsed it returns 87 and leaves
 * the target unchanged.
 */
#include "utility/shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"
#include "utility/desktop_entry.h"

using namespace utility;
using utility_test::writeText;

namespace {

class ShortcutTest : public ::testing::Test {
  protected:
    utility_test::TempHome home_;
    standin::LogCapture log_;
};

std::string launcher(const std::string& exec) {
    // Builds a minimal launcher whose Exec line is the given text.
    return "[Desktop Entry]\nType=Application\nName=Mirelo\nExec=" + exec + "\nIcon=/x.png\n";
}

// Quoted programs keep their spaces. Inside quotes, doubled backslashes unescape to $, ` and \,
// and %% becomes %. Outside quotes, \s becomes a leading space that is skipped. Arguments and
// field codes such as %U are dropped.
TEST_F(ShortcutTest, ResolvesTheProgramOfTheExecLine) {
    struct Case {
        const char* exec;
        const char* target;
    } cases[] = {
        {"/opt/mirelo/vurezeda package=com.example.game", "/opt/mirelo/vurezeda"},
        {"\"/home/u/My Games/vurezeda\" %U", "/home/u/My Games/vurezeda"},
        {"\"/home/u/\\\\$x\\\\`q\\\\\\\\/vurezeda\"", "/home/u/$x`q\\/vurezeda"},
        {"\\s\"/a b/100%% done\"", "/a b/100% done"},
        {"vurezeda", "vurezeda"},
    };
    for (const auto& c : cases) {
        writeText(home_.path("Mirelo.desktop"), launcher(c.exec));
        std::string target = "old";
        EXPECT_EQ(usystem::resolveShortcutFromFile(home_.path("Mirelo.lnk"), target), 0) << c.exec;
        EXPECT_EQ(target, c.target);
    }
}

TEST_F(ShortcutTest, NameRules) {
    writeText(home_.path("a.desktop"), launcher("/bin/a"));
    std::string target;
    // The extension matches regardless of case, and a .desktop path resolves directly.
    EXPECT_EQ(usystem::resolveShortcutFromFile(home_.path("a.LnK"), target), 0);
    EXPECT_EQ(target, "/bin/a");
    EXPECT_EQ(usystem::resolveShortcutFromFile(home_.path("a.desktop"), target), 0);

    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(home_.root());
    EXPECT_EQ(usystem::resolveShortcutFromFile("a.lnk", target), 0);  // one letter and the extension
    std::filesystem::current_path(previous);
    // A bare extension with no stem is refused with kEFail, as are other extensions and an empty
    // path.
    EXPECT_EQ(usystem::resolveShortcutFromFile(".lnk", target), usystem::kEFail);
    EXPECT_EQ(usystem::resolveShortcutFromFile(".desktop", target), usystem::kEFail);
    EXPECT_EQ(usystem::resolveShortcutFromFile(home_.path("a.txt"), target), usystem::kEFail);
    EXPECT_EQ(usystem::resolveShortcutFromFile("", target), usystem::kEFail);
}

TEST_F(ShortcutTest, UnreadableLaunchersGive87) {
    std::string target = "kept";
    const std::pair<const char*, std::string> cases[] = {
        {"missing", ""},
        {"noexec", "[Desktop Entry]\nName=x\n"},
        {"othergroup", "[Desktop Action x]\nExec=/bin/x\n"},
        {"unclosed", launcher("\"/bin/x")},
        {"blank", launcher("   ")},
        {"binary", std::string("\0\xFF\x01", 3)},
    };
    for (const auto& [name, text] : cases) {
        if (!text.empty())
            writeText(home_.path(std::string(name) + ".desktop"), text);
        EXPECT_EQ(usystem::resolveShortcutFromFile(home_.path(std::string(name) + ".lnk"), target), 87)
            << name;
    }
    EXPECT_EQ(usystem::resolveShortcutFromFile(home_.root() + "/.lnk", target), 87);  // long enough, so tried
    EXPECT_EQ(target, "kept");
}

TEST_F(ShortcutTest, OverlongTargetGivesAnEmptyTarget) {
    std::string target = "x";
    // A target of 1 + 514 = 515 characters fits. At 516, the result is 0 with an empty target and
    // a "too small" log line.
    writeText(home_.path("ok.desktop"), launcher("/" + std::string(514, 'a')));
    EXPECT_EQ(usystem::resolveShortcutFromFile(home_.path("ok.lnk"), target), 0);
    EXPECT_EQ(target.size(), 515u);
    writeText(home_.path("long.desktop"), launcher("/" + std::string(515, 'a')));
    EXPECT_EQ(usystem::resolveShortcutFromFile(home_.path("long.lnk"), target), 0);
    EXPECT_EQ(target, "");
    EXPECT_TRUE(log_.contains(
        "utility::usystem::resolveShortcutFromFile: resolveShortcutFromFile buffer is too small"));
}

// Quoting a program for Exec, escaping the value, reading the key back and splitting it must give
// the program as the first of two arguments.
TEST(DesktopEntry, QuotingRoundTrips) {
    const std::string programs[] = {"/opt/a b/run", "/x/\"q\"/`$HOME`\\%U", " lead", "multi\nline\ttab",
                                    "安装"};
    for (const auto& program : programs) {
        const std::string line =
            "Exec=" + desktop_entry::escapeValue(desktop_entry::quoteExecArgument(program) + " %U");
        // escapeValue must keep the entry on one line, so a newline inside the program survives
        // the round trip.
        ASSERT_EQ(line.find('\n'), std::string::npos);
        std::string exec;
        ASSERT_TRUE(desktop_entry::readKey("[Desktop Entry]\n" + line + "\n", "Exec", exec));
        std::vector<std::string> arguments;
        ASSERT_TRUE(desktop_entry::splitExec(exec, arguments));
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_EQ(arguments[0], program);
    }
}

}  // namespace
