// The player's argument lines for a game of the list: their fields, and values that cannot add fields.

#include <gtest/gtest.h>

#include "ui/mainframe/player_arguments.h"

namespace {

using namespace mainframe;

// Each builder starts with the same "apk=|show=true|package=" head and differs only in what
// follows it. The app-store line alone adds semicolon fields after the pipe fields, with an empty
// icon and a size of 96.
TEST(PlayerArguments, EachWayOfOpeningTheGame) {
    AppInfo app;
    app.packageName = "com.example.game";
    app.downloadUrl = "https://cdn.example/g.apk?v=2";
    app.name = "游戏";
    app.gameId = "10086";
    EXPECT_EQ(appStoreArgument(app),
              "apk=|show=true|package=com.example.game|downloadapkurl=https://cdn.example/g.apk?v=2"
              ";S.package=com.example.game;S.appname=游戏;S.appicon=;S.appsize=96");
    EXPECT_EQ(gameIdArgument(app), "apk=|show=true|package=com.example.game|downloadgameid=10086");
    EXPECT_EQ(packageArgument(app),
              "apk=|show=true|package=com.example.game|downloadpackage=com.example.game");
}

// Per the expectations below, '|', ';', tabs, newlines and DEL are dropped from each value. An
// injected "|downloadpackage=" or ";S.package=" therefore runs into the value before it and never
// becomes a field of its own.
TEST(PlayerArguments, ValuesFromTheServicesCannotAddFields) {
    AppInfo app;
    app.packageName = "com.a|downloadpackage=evil";
    app.name = "x;S.package=evil\nline";
    app.gameId = "1|show=false";
    EXPECT_EQ(utility::argumentValue("a|b;c\td\x7f"), "abcd");
    EXPECT_EQ(gameIdArgument(app),
              "apk=|show=true|package=com.adownloadpackage=evil|downloadgameid=1show=false");
    EXPECT_NE(appStoreArgument(app).find(";S.appname=xS.package=evilline;"), std::string::npos);
}

}  // namespace
