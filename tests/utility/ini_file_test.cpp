/*
 * Tests IniFile parsing, lookup and editing in memory and on disk. Lookups ignore the case of
 * section and key names, and the first matching section wins. text() gives back unchanged lines
 * byte for byte, so edits touch only the lines they add, change or remove. Values that one line
 * can't hold are refused. The disk tests use readIniValue and writeIniValue, and check the file
 * mode, that no temporary file stays behind, and that threads writing at once lose no key.
 */
#include "utility/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"

using namespace utility;
using utility_test::readText;
using utility_test::writeText;

namespace {

// Covers a comment, CRLF endings, spaces and quotes around a key and a value, a blank line, a line
// with no '=', and a second section whose name differs only in case.
const char kSample[] =
    "; written by hand\r\n"
    "[Setting]\r\n"
    "  Title = \"  spaced  \"  \r\n"
    "adshow=0\r\n"
    "\r\n"
    "[playerVersion]\r\n"
    "6=/home/u/Mirelo14\r\n"
    "odd line without equals\r\n"
    "[setting]\r\n"
    "adshow=shadowed by the first section\r\n";

TEST(IniFile, ReadsLikeThePrivateProfileFunctions) {
    const IniFile ini = IniFile::parse(kSample);
    // The spaces around key and value and the enclosing quotes are dropped; the spaces inside the
    // quotes stay.
    EXPECT_EQ(ini.value("SETTING", "title"), "  spaced  ");
    EXPECT_EQ(ini.value("setting", "ADSHOW"), "0");
    EXPECT_EQ(ini.value("playerVersion", "6"), "/home/u/Mirelo14");
    EXPECT_EQ(ini.value("playerVersion", "3", "none"), "none");
    EXPECT_EQ(ini.value("missing", "x", "d"), "d");
    // Each name is listed once, in its first spelling, even though a second section matches it by
    // case.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Setting", "playerVersion"}));
    // Two values, matching the first section's Title and adshow.
    EXPECT_EQ(ini.values("setting").size(), 2u);
}

TEST(IniFile, UnchangedLinesStayAsTheyWere) {
    IniFile ini = IniFile::parse(kSample);
    EXPECT_EQ(ini.text(), kSample);
    ASSERT_TRUE(ini.setValue("playerVersion", "6", ""));
    // The new key goes after the section's last key line, ahead of the blank line, in the first of
    // the two sections that match by case.
    ASSERT_TRUE(ini.setValue("setting", "runapp", "com.example.game"));
    // A section that isn't there is appended at the end, and the added lines take the CRLF endings
    // the text already uses.
    ASSERT_TRUE(ini.setValue("new", "k", "v"));
    EXPECT_EQ(ini.text(),
              "; written by hand\r\n"
              "[Setting]\r\n"
              "  Title = \"  spaced  \"  \r\n"
              "adshow=0\r\n"
              "runapp=com.example.game\r\n"
              "\r\n"
              "[playerVersion]\r\n"
              "6=\r\n"
              "odd line without equals\r\n"
              "[setting]\r\n"
              "adshow=shadowed by the first section\r\n"
              "[new]\r\n"
              "k=v\r\n");
}

TEST(IniFile, ValuesReadBackExactly) {
    IniFile ini;
    const std::string values[] = {
        "", " lead", "trail\t", "\"quoted\"", "'single'", "a=b;c#d", "安装 \xF0\x9F\x98\x80"};
    for (const auto& value : values) {
        ASSERT_TRUE(ini.setValue("s", "k", value));
        // Each value must survive a write and a reparse unchanged: blanks at either end, quotes,
        // '=' and comment characters, and multibyte text.
        EXPECT_EQ(IniFile::parse(ini.text()).value("s", "k", "default"), value);
    }
}

TEST(IniFile, RefusesWhatOneLineCannotHold) {
    IniFile ini;
    EXPECT_FALSE(ini.setValue("s", "k", "two\nlines"));
    EXPECT_FALSE(ini.setValue("s", "k", std::string("nul\0byte", 8)));
    EXPECT_FALSE(ini.setValue("s", "a=b", "v"));
    EXPECT_FALSE(ini.setValue("s", " ", "v"));
    EXPECT_FALSE(ini.setValue("s]x", "k", "v"));
    EXPECT_FALSE(ini.setValue("", "k", "v"));
    EXPECT_FALSE(ini.setValue("s", "[k", "v"));
    // After every refused call the text is still empty, so a refusal changes nothing.
    EXPECT_EQ(ini.text(), "");
}

TEST(IniFile, RemoveValueAndSection) {
    IniFile ini = IniFile::parse("[a]\nx=1\ny=2\n[b]\nz=3\n");
    // Removal matches names regardless of case, as lookup does.
    ini.removeValue("A", "X");
    ini.removeSection("B");
    EXPECT_EQ(ini.text(), "[a]\ny=2\n");
}

TEST(IniFile, KeepsAByteOrderMark) {
    IniFile ini = IniFile::parse("\xEF\xBB\xBF[s]\nk=v\n");
    EXPECT_EQ(ini.value("s", "k"), "v");
    EXPECT_EQ(ini.text().substr(0, 3), "\xEF\xBB\xBF");
}

TEST(IniFile, HugeAndBinaryInputDoesNotBreakIt) {
    std::string junk(1 << 20, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131) % 251);
    // A megabyte of non-text must parse, and a value set afterwards must read back.
    IniFile ini = IniFile::parse(junk);
    ini.value("s", "k");
    EXPECT_TRUE(ini.setValue("s", "k", "v"));
    EXPECT_EQ(IniFile::parse(ini.text()).value("s", "k"), "v");
    // A long line of brackets must parse, and the lookup must give the default.
    EXPECT_EQ(IniFile::parse(std::string(100000, '[')).value("[", "k", "d"), "d");
}

class IniFileOnDisk : public ::testing::Test {
  protected:
    utility_test::TempHome home_;
    standin::LogCapture log_;
};

TEST_F(IniFileOnDisk, WriteAndReadValues) {
    const std::string path = home_.path("downloading.ini");
    EXPECT_EQ(readIniValue(path, "playerVersion", "6", "d"), "d");
    EXPECT_TRUE(writeIniValue(path, "playerVersion", "6", "/data/Mirelo14"));
    EXPECT_TRUE(writeIniValue(path, "playerVersion", "3", "/data/Mirelo9"));
    EXPECT_EQ(readIniValue(path, "PLAYERVERSION", "6"), "/data/Mirelo14");
    // Written with LF endings, in the order of the writes.
    EXPECT_EQ(readText(path), "[playerVersion]\n6=/data/Mirelo14\n3=/data/Mirelo9\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Only the final file remains: no temporary files beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.root()), {}), 1);
}

TEST_F(IniFileOnDisk, SaveKeepsTheModeOfAnExistingFile) {
    const std::string path = home_.path("settings.ini");
    writeText(path, "[s]\n");
    ::chmod(path.c_str(), 0600);
    EXPECT_TRUE(writeIniValue(path, "s", "k", "v"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileOnDisk, FailuresAreReportedAndLogged) {
    EXPECT_FALSE(writeIniValue(home_.path("no/folder.ini"), "s", "k", "v"));
    // The log line carries errno; 2 is ENOENT for the missing folder.
    EXPECT_TRUE(log_.contains("utility::IniFile::save: save ini [ " + home_.path("no/folder.ini") +
                              " ] failed! error = 2."));
    IniFile ini;
    EXPECT_FALSE(ini.load(home_.root()));
    EXPECT_FALSE(writeIniValue(home_.path("x.ini"), "s", "k", "a\nb"));
    EXPECT_FALSE(std::filesystem::exists(home_.path("x.ini")));
}

TEST_F(IniFileOnDisk, ConcurrentWritersInOneProcessLoseNothing) {
    const std::string path = home_.path("shared.ini");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                writeIniValue(path, "s", std::to_string(t * 100 + i), "v");
        });
    for (auto& writer : writers)
        writer.join();
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    // 4 threads times 25 keys is 100; fewer would mean one save overwrote another's, so writes
    // within one process must not interleave.
    EXPECT_EQ(ini.values("s").size(), 100u);
}

}  // namespace
