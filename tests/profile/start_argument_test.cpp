/*
 * Tests how QVDownloaderModel builds the player's start argument from a published profile and a
 * game id. It also checks the UTF-16 description file written for mini-games, the neutralising of
 * file names, and the personalised installer URL built from the player config and open id.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "config/profile/safe_file_name.h"
#include "model/downloader_model.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/profile/profile_test_env.h"
#include "utility/argument_value.h"

namespace {

// A game id gives downloadgameid plus package. A package alone gives downloadpackage plus package,
// a "wx" package gives only wxappid, and neither gives an empty argument. '|', ';' and newlines
// are dropped from values, so "4;2|x" becomes "42x".
TEST(StartArgument, PicksTheFormOfTheGame) {
    standin::TempFolder install;
    const std::string folder = install.path().string() + "/";
    struct Case {
        const char* package;
        const char* gameId;
        const char* expected;
    };
    const Case cases[] = {
        {"com.example.game", "42", "downloadgameid=42|package=com.example.game"},
        {"", "42", "downloadgameid=42|package="},
        {"com.example.game", "", "downloadpackage=com.example.game|package=com.example.game"},
        {"", "", ""},
        {"wx1234abcd", "42", "wxappid=wx1234abcd"},
        // Names from the services cannot add or change a field.
        {"com.a|downloadgameid=1", "4;2|x", "downloadgameid=42x|package=com.adownloadgameid=1"},
        {"com.a\n|b", "", "downloadpackage=com.ab|package=com.ab"},
        {"wx1|package=evil", "", "wxappid=wx1package=evil"},
    };
    // publishProfile runs before gameId is set, and each case uses a fresh model so no earlier
    // case's profile remains.
    for (const auto& item : cases) {
        QVDownloaderModel model;
        AppProfile profile;
        profile.package = item.package;
        model.publishProfile(profile);
        model.gameId = item.gameId;
        EXPECT_EQ(model.makePlayerStartArgument(folder), item.expected) << item.package << "/" << item.gameId;
    }
}

TEST(StartArgument, MiniGameWritesItsDescriptionAsUtf16) {
    standin::TempFolder install;
    QVDownloaderModel model;
    AppProfile profile;
    profile.package = "wx1234abcd";
    profile.wxGameName = "游戏";
    profile.wxIcon = "http://i/x.png";
    model.publishProfile(profile);
    EXPECT_EQ(model.makePlayerStartArgument(install.path().string() + "/"), "wxappid=wx1234abcd");
    const std::u16string text = u"wx1234abcd|游戏|http://i/x.png";
    std::string expected;
    // Each UTF-16 unit becomes its low byte and then its high byte, with no byte-order mark; 'w'
    // (0x0077), for example, gives 0x77 then 0x00.
    for (char16_t unit : text) {
        expected.push_back(static_cast<char>(unit & 0xff));
        expected.push_back(static_cast<char>(unit >> 8));
    }
    // The file is <folder>data/<package>.txt.
    EXPECT_EQ(profile_test::readFile(install.path() / "data" / "wx1234abcd.txt"), expected);
}

TEST(StartArgument, MiniGameFileStaysInTheDataFolder) {
    standin::TempFolder install;
    const std::filesystem::path root = install.path() / "install";
    std::filesystem::create_directories(root);
    for (const std::string& package :
         std::vector<std::string>{"wx/../../escape", "wx..", std::string("wx\0x/y", 6), "wx\n\x01.."}) {
        QVDownloaderModel model;
        AppProfile profile;
        profile.package = package;
        model.publishProfile(profile);
        EXPECT_EQ(model.makePlayerStartArgument(root.string() + "/"),
                  "wxappid=" + utility::argumentValue(package));
    }
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.path()))
        if (entry.is_regular_file())
            written.push_back(entry.path().lexically_relative(root / "data").string());
    EXPECT_EQ(written.size(), 4u);
    for (const auto& name : written)
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
}

// A single dot between other characters stays, but every dot in a run of two or more becomes '_',
// as do '/', '\\' and control characters, including NUL and 0x7f. Non-ASCII text is kept, so
// "../../etc/passwd" gives six underscores before "etc_passwd".
TEST(SafeFileName, NeutralisesSeparatorsParentsAndControlCharacters) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"com.example.game", "com.example.game"},
        {"12345", "12345"},
        {"../../etc/passwd", "______etc_passwd"},
        {"a\\b", "a_b"},
        {"..", "__"},
        {"a...b", "a___b"},
        {std::string("a\0b", 3), "a_b"},
        {"a\nb\x7f", "a_b_"},
        {"名字", "名字"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(config::profile::neutralisedFileName(item.text), item.expected) << item.text;
}

class PersonalizedUrlTest : public profile_test::ServiceTest {};

TEST_F(PersonalizedUrlTest, CarriesTheOpenIdInTheFileNameParameter) {
    struct Case {
        const char* url;
        const char* spare;
        const char* openId;
        std::string expected;
    };
    const Case cases[] = {
        {"http://r/d/mrinst9.0.exe", "", "1234", "http://r/d/mrinst9.0.exe?n=mrinst9.0_mr_1234_mr.exe"},
        {"http://r/d/first.exe", "http://r/d/mr_inst.exe?x=1", "7",
         "http://r/d/mr_inst.exe?x=1&n=mr-inst_mr_7_mr.exe"},
        {"http://r/d/mr_inst.exe", "", "", "http://r/d/mr_inst.exe"},
        {"http://r/d/a_b_c.exe?k=v?w", "", "9", "http://r/d/a_b_c.exe?k=v?w&n=a-b-c_mr_9_mr.exe"},
        {"http://r/d/noexe", "", "9", "http://r/d/noexe?n=noexe_mr_9_mr.exe"},
        {"", "", "55", url("/download/release/mrinst9.0.exe") + "?n=mrinst9.0_mr_55_mr.exe"},
        {"", "", "", url("/download/release/mrinst9.0.exe")},
    };
    for (const auto& item : cases) {
        QVDownloaderModel model;
        model.playerConfig.url = item.url;
        model.playerConfig.url_spare = item.spare;
        model.openId = item.openId;
        EXPECT_EQ(model.getPersonalizedPackageUrl(), item.expected) << item.url;
    }
}

}  // namespace
