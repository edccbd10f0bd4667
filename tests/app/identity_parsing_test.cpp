/*
 * Tests the start-up text parsing against tables of inputs and expected results. splitText cuts
 * text at a separator, exeBaseName reduces a program path to its base name, parseFileIdentity
 * reads the edition, package and ids from the underscore-separated fields of that name, and
 * parseCommandLine turns bar-separated pairs into a map. ModelInitTest then runs
 * QVDownloaderModel::init, which combines these, and checks both the model's profile and the lines
 * it logged. A global environment is set up before any test runs, so init never touches the user's
 * own home or reaches a real collection host.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/command_line.h"
#include "app/startup/file_identity.h"
#include "app/startup/identity_text.h"
#include "model/downloader_model.h"
#include "standin/services/harness/log_capture.h"
#include "tests/support/private_home.h"
#include "tests/support/private_locale.h"

namespace {

// init reads and writes the machine identity and starts the reporter: keep both away from the user's
// own folders and from any network but a closed loopback port.
class PrivateHomeEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        home_.emplace();
        setenv("MIRELO_SETTINGS",
               home_->write("settings.ini", "[hosts]\ncollection=http://127.0.0.1:9\n").c_str(), 1);
    }
    // Destroys the private home after the last test; the optional lets it be made in SetUp rather
    // than at static start-up.
    void TearDown() override { home_.reset(); }

  private:
    std::optional<test_support::PrivateHome> home_;
};
// AddGlobalTestEnvironment takes ownership of the environment; the variable exists only so the
// registration runs during static initialisation.
const auto* const privateHome = testing::AddGlobalTestEnvironment(new PrivateHomeEnvironment);

struct SplitCase {
    std::string text;
    std::string separator;
    std::vector<std::string> pieces;
};

// The cases fix the edge rules: empty text or an empty separator gives no pieces, a trailing
// separator gives a trailing empty piece, and only spaces are trimmed, so "\ta\t_ " keeps its tabs
// and "   " gives one empty piece.
TEST(SplitTextTest, KeepsEmptyPiecesAndTrimsOnlyBlanks) {
    const std::vector<SplitCase> cases = {
        {"", "_", {}},
        {"abc", "", {}},
        {"abc", "_", {"abc"}},
        {"a_b_", "_", {"a", "b", ""}},
        {"_", "_", {"", ""}},
        {"__", "_", {"", "", ""}},
        {"  a  _ b", "_", {"a", "b"}},
        {"\ta\t_ ", "_", {"\ta\t", ""}},
        {"a||b", "||", {"a", "b"}},
        {"   ", "_", {""}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitText(c.text, c.separator), c.pieces) << "[" << c.text << "]";
}

// Each case drops at most one suffix, matched without regard to case: "x.sh.run" loses only
// ".run", while ".tar.gz" is kept whole. A path with no slash or ending in a slash gives "", and
// bytes that are not valid UTF-8 are replaced in the result.
TEST(ExeBaseNameTest, DropsOnePublishedSuffixAndKeepsOtherDots) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/x/mirelo9_com.example.game_10086_2233_1_x.run", "mirelo9_com.example.game_10086_2233_1_x"},
        {"/a/setup.exe", "setup"},
        {"/a/SETUP.EXE", "SETUP"},
        {"/a/x.AppImage", "x"},
        {"/a/x.APPIMAGE", "x"},
        {"/a/x.bin", "x"},
        {"/a/x.Sh", "x"},
        {"/a/x.sh.run", "x.sh"},
        {"/a/x.tar.gz", "x.tar.gz"},
        {"/a/com.a.b", "com.a.b"},
        {"/a/mirelo-downloader", "mirelo-downloader"},
        {"/a/.run", ""},
        {"/a/b/", ""},
        {"/a/x.run.", "x.run."},
        {"noslash.exe", ""},
        {"", ""},
        {"/a/b\\c.exe", "b\\c"},
        {"/a/\xff\xfe.run", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(exeBaseName(path), name) << path;
}

struct IdentityCase {
    std::string baseName;
    std::optional<EditionType> edition;
    std::string package;
    std::string openId;
    std::string gameId;
    std::string gameFlag;
};

// Fields are read by position as type, package, openId, gameId and gameFlag, for example
// "mirelo9_com.example.game_10086_2233_1_x" gives kMirelo9, "com.example.game", "10086", "2233"
// and "1". An unknown type still fills the other fields, names with too few fields yield nothing,
// and blanks around a field are trimmed.
TEST(FileIdentityTest, SegmentsByPositionUnderTheirRules) {
    const std::string manySeparators = "mirelo9" + std::string(100000, '_');
    const std::vector<IdentityCase> cases = {
        {"setup", std::nullopt, "", "", "", ""},
        {"mirelo9_x", std::nullopt, "", "", "", ""},
        {"mirelo9_a_b", std::nullopt, "", "", "", ""},
        {"mirelo9_com.a.b_123_suffix", kMirelo9, "com.a.b", "123", "", ""},
        {"MIRELO9_pkg_12_x", kMirelo9, "", "999", "", ""},
        {"mirelo5(64)_com.x.y_1234_abc_2_z", kMirelo5x64, "com.x.y", "1234", "", "2"},
        {"mirelo9__1234_x", kMirelo9, "", "1234", "", ""},
        {"mirelo9_com.example.game_10086_2233_1_x", kMirelo9, "com.example.game", "10086", "2233", "1"},
        {"mirelo14_com.a.b_10086_2233_3_x", kMirelo14, "com.a.b", "10086", "2233", ""},
        {"mirelo3_abcd_100_5_1_x_y_z", kMirelo3, "abcd", "100", "5", "1"},
        {"Mirelo64_abc_100_x", kMirelo64, "", "100", "", ""},
        {"mirelo4_com.a.b_12a_x", kMirelo4, "com.a.b", "", "", ""},
        {"mirelo5_com.a.b_-123_+5_x", kMirelo5, "com.a.b", "", "", ""},
        {"unknown_com.a.b_10086_7_x", std::nullopt, "com.a.b", "10086", "7", ""},
        {"mirelo9 _ com.a.b _ 123 _ 77 _ 2 _x", kMirelo9, "com.a.b", "123", "77", "2"},
        {"mirelo9_com.a.b_10086_2233_ 1_x", kMirelo9, "com.a.b", "10086", "2233", "1"},
        {"mirelo9_com.a.b_10086_2233_01_x", kMirelo9, "com.a.b", "10086", "2233", ""},
        // Characters, not bytes: four CJK characters pass, three do not.
        {"mirelo9_包名包名_100_x", kMirelo9, "包名包名", "100", "", ""},
        {"mirelo9_包名包_100_x", kMirelo9, "", "100", "", ""},
        {"mirelo9_com.\xff\xfe_100_x", kMirelo9, "", "100", "", ""},
        {"mirelo9_\xff\xfe\xfd\xfc\xfb_\xff\xff\xff_x", kMirelo9, "", "999", "", ""},
        // A Windows file name cannot hold control characters: such a field is invalid.
        {"mirelo9_com.a\r\nb_100_x", kMirelo9, "", "100", "", ""},
        {"mirelo9_com.a.b\x1b[2J_100_x", kMirelo9, "", "100", "", ""},
        {"mirelo9_com.a.b\x7f_100_7\n_x", kMirelo9, "", "100", "", ""},
        {"", std::nullopt, "", "", "", ""},
        {"____", std::nullopt, "", "", "", ""},
        {manySeparators, kMirelo9, "", "999", "", ""},
        {std::string(1000000, 'a'), std::nullopt, "", "", "", ""},
    };
    for (const IdentityCase& c : cases) {
        const FileIdentity identity = parseFileIdentity(c.baseName);
        // Some inputs run to a million characters, so failure messages show only the first 60.
        const std::string name = c.baseName.substr(0, 60);
        EXPECT_EQ(identity.editionType, c.edition) << name;
        EXPECT_EQ(identity.package, c.package) << name;
        EXPECT_EQ(identity.openId, c.openId) << name;
        EXPECT_EQ(identity.gameId, c.gameId) << name;
        EXPECT_EQ(identity.gameFlag, c.gameFlag) << name;
    }
}

// The candidates keep the raw field text: "pkg" and "12" stay here although, in the matching case
// above, the rules turn them into package "" and openId "999".
TEST(FileIdentityTest, CandidatesAreKeptBeforeTheRules) {
    const FileIdentity identity = parseFileIdentity("MIRELO9_pkg_12_abc_1_x");
    EXPECT_EQ(identity.typeCandidate, "MIRELO9");
    EXPECT_EQ(identity.packageCandidate, "pkg");
    EXPECT_EQ(identity.openIdCandidate, "12");
    EXPECT_EQ(identity.gameIdCandidate, "abc");
}

// Keys are lower-cased and trimmed. A pair without '=' or with an empty key is dropped, a value
// keeps any later '=', and a repeated key keeps the last value ("k=1|K=2" gives k=2). A value with
// an invalid byte drops its pair, and surrounding quotes are removed only from text longer than
// five characters.
TEST(CommandLineTest, PairsSeparatedByBars) {
    using Pairs = std::map<std::string, std::string>;
    const std::string hugeUrl = "https://127.0.0.1/" + std::string(1 << 20, 'u');
    const std::vector<std::pair<std::string, Pairs>> cases = {
        {"", {}},
        {"name=a", {{"name", "a"}}},
        {"\"apkurl=u|name=n\"", {{"apkurl", "u"}, {"name", "n"}}},
        {"\"a\"", {}},
        {"APKURL=U | Name =  Some Game ", {{"apkurl", "U"}, {"name", "Some Game"}}},
        {"|||", {}},
        {"=x|a=b=c|noequals", {{"a", "b=c"}}},
        {"k=1|K=2", {{"k", "2"}}},
        {"\"name=a", {{"name", "a"}}},
        {"name=a\"", {{"name", "a"}}},
        // Five characters or fewer: the quotes stay.
        {"\"n=a\"", {{"\"n", "a\""}}},
        {"\"\"", {}},
        {"\"", {}},
        {"name=\xff|apkurl=u", {{"apkurl", "u"}}},
        {"name=名称|package=com.a", {{"name", "名称"}, {"package", "com.a"}}},
        {"apkurl=" + hugeUrl, {{"apkurl", hugeUrl}}},
        // Control characters are dropped from values.
        {"name=Game\r\nOne|apkurl=u\x7f", {{"name", "GameOne"}, {"apkurl", "u"}}},
        {"name=\x1b[2J\tx ", {{"name", "[2Jx"}}},
    };
    for (const auto& [text, pairs] : cases)
        EXPECT_EQ(parseCommandLine(text), pairs) << text.substr(0, 60);
}

// The model's reporter thread logs too, so the lines are collected by the thread-safe capture.
class ModelInitTest : public ::testing::Test {
  protected:
    // Each log line ends in ": " followed by the message, so this matches whole messages whatever
    // prefix the logger writes; it checks a snapshot of the lines taken at the call.
    bool logged(const std::string& message) const {
        const std::vector<std::string> lines = log_.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.ends_with(": " + message); });
    }

    standin::LogCapture log_;
};

TEST_F(ModelInitTest, CommandLineWithApkUrlAddsOneApplication) {
    QVDownloaderModel model;
    // The quotes around the whole command line are stripped before the pairs are split, so the
    // apkurl pair adds exactly one application.
    model.init("\"apkurl=https://127.0.0.1/g.apk|name=Game One|package=com.a.b\"");
    ASSERT_EQ(model.profile().apps.size(), 1u);
    EXPECT_EQ(model.profile().apps[0].downloadUrl, "https://127.0.0.1/g.apk");
    EXPECT_EQ(model.profile().apps[0].name, "Game One");
    EXPECT_EQ(model.profile().apps[0].packageName, "com.a.b");
    EXPECT_TRUE(logged("cmdline is Game One, com.a.b, https://127.0.0.1/g.apk"));
    // The machine identity made during init must be at least 30 characters long.
    EXPECT_GE(model.pcid.size(), 30u);
}

TEST_F(ModelInitTest, CommandLineWithoutApkUrlOnlyLogs) {
    QVDownloaderModel model;
    // Without apkurl no application is added, yet the cmdline line is still logged, with empty
    // fields for the missing values.
    model.init("name=a");
    EXPECT_TRUE(model.profile().apps.empty());
    EXPECT_TRUE(logged("cmdline is a, , "));
}

// The command line is "ANSI" text: in a GBK locale its bytes are GBK.
TEST_F(ModelInitTest, CommandLineIsReadInTheLocalesCodeset) {
    // PrivateLocale switches the process to zh_CN.GBK for this test, so init must convert the
    // name's bytes from that codeset to give the UTF-8 name expected below.
    test_support::PrivateLocale chinese("zh_CN", "GBK");
    ASSERT_TRUE(chinese.active()) << "localedef could not make zh_CN.GBK (package locales)";
    QVDownloaderModel model;
    model.init("apkurl=https://127.0.0.1/g.apk|name=\xC3\xFB\xB3\xC6|package=com.a.b");
    ASSERT_EQ(model.profile().apps.size(), 1u);
    EXPECT_EQ(model.profile().apps[0].name, "名称");
}

TEST_F(ModelInitTest, EmptyMapLogsNothing) {
    QVDownloaderModel model;
    // Quoted "a" has no '=' and parses to an empty map, so init logs no cmdline line at all.
    model.init("\"a\"");
    EXPECT_TRUE(model.profile().apps.empty());
    EXPECT_FALSE(log_.contains("cmdline is"));
    // This test program's own name carries no offer.
    EXPECT_TRUE(logged("QVDownloaderModel::exe filename= app_tests"));
    // The test binary's own name has no identity fields, so the type, package and id values are
    // logged empty.
    EXPECT_TRUE(logged("type: , package:, openID: gameID "));
    EXPECT_TRUE(logged("openid is , package is "));
}

}  // namespace
