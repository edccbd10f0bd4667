/*
 * Checks how QVDownloaderModel::_initAppInfoForCN turns a service's JSON answer into an
 * AppProfile. For an answer whose "data" is an object, the data's fields are copied into the
 * profile; a string packageName also adds exactly one AppInfo. Unusable answers are checked
 * through log lines captured under the method's tag, and they leave the profile's apps and package
 * unchanged. The cases cover the rules for advertising, app-store origin and defaults.
 */
#include <gtest/gtest.h>

#include "model/downloader_model.h"
#include "standin/services/harness/log_capture.h"

namespace {

// LogCapture::has matches messages logged under this tag.
constexpr const char* kTag = "QVDownloaderModel::_initAppInfoForCN";

// The numeric gameid 4711 comes back as the string "4711". runApp follows the package name. A
// non-empty installApkUrl makes the application not come from the app store.
TEST(AppInfoReading, FullProfileFillsTheFieldsAndOneApplication) {
    QVDownloaderModel model;
    AppProfile profile;
    standin::LogCapture log;
    model._initAppInfoForCN(R"({"code": 0, "data": {
        "packageName": "com.example.game", "installFileName": "Example", "installApkUrl": "http://apk.test/g.apk",
        "playerLoadingBgV": "http://img.test/v.jpg", "playerLoadingBgH": "", "startupTitle": "Title",
        "desktopGameIco": "http://img.test/i.ico", "desktopGamePng": "http://img.test/i.png",
        "desktopGameName": "Example Game", "installBg": "http://img.test/bg.jpg",
        "desktopWallpaper": "http://img.test/w.jpg", "resolution": "1280x720", "gameid": 4711,
        "cleanmodel": 1, "generateIcon": 1, "blockAds": 0, "xapk": 1}})",
                            profile);
    EXPECT_EQ(profile.package, "com.example.game");
    EXPECT_EQ(profile.runApp, "com.example.game");
    EXPECT_EQ(profile.loadingBgV, "http://img.test/v.jpg");
    EXPECT_EQ(profile.startupTitle, "Title");
    EXPECT_EQ(profile.desktopGameIco, "http://img.test/i.ico");
    EXPECT_EQ(profile.desktopGamePng, "http://img.test/i.png");
    EXPECT_EQ(profile.desktopGameName, "Example Game");
    EXPECT_EQ(profile.installBg, "http://img.test/bg.jpg");
    EXPECT_EQ(profile.desktopWallpaper, "http://img.test/w.jpg");
    EXPECT_TRUE(profile.cleanModel);
    // A portrait loading image rules out advertising even with "blockAds" 0.
    EXPECT_FALSE(profile.adAllowed);
    ASSERT_EQ(profile.apps.size(), 1u);
    EXPECT_EQ(profile.apps[0].name, "Example");
    EXPECT_EQ(profile.apps[0].downloadUrl, "http://apk.test/g.apk");
    EXPECT_EQ(profile.apps[0].resolution, "1280x720");
    EXPECT_EQ(profile.apps[0].gameId, "4711");
    EXPECT_FALSE(profile.apps[0].fromAppStore);
    EXPECT_TRUE(profile.apps[0].xapk);
    EXPECT_TRUE(log.has(kTag, "calc json"));
    EXPECT_TRUE(log.has(kTag, "ad suport 0"));
    EXPECT_TRUE(log.has(kTag, "bg: http://img.test/bg.jpg"));
    EXPECT_TRUE(log.has(kTag, "icon: http://img.test/i.ico"));
}

// Without blockAds, ads are allowed. The value 2 forbids them, while the string "1" counts like a
// missing field. blockAds 0 with a landscape image still forbids ads. An installApkUrl that is
// empty or not a string leaves fromAppStore true. Without installFileName the name defaults to
// "app" and xapk to false.
TEST(AppInfoReading, AdvertisingAndAppStoreRules) {
    struct Case {
        const char* data;
        bool adAllowed;
        bool fromAppStore;
    };
    const Case cases[] = {
        {R"({"packageName": "p"})", true, true},
        {R"({"packageName": "p", "blockAds": 2})", false, true},
        {R"({"packageName": "p", "blockAds": "1"})", true, true},
        {R"({"packageName": "p", "blockAds": 0, "playerLoadingBgH": "h.jpg"})", false, true},
        {R"({"packageName": "p", "installApkUrl": ""})", true, true},
        {R"({"packageName": "p", "installApkUrl": 5})", true, true},
    };
    for (const auto& item : cases) {
        QVDownloaderModel model;
        AppProfile profile;
        // The answer carries no "code", so a "data" object alone is enough.
        model._initAppInfoForCN(std::string(R"({"data": )") + item.data + "}", profile);
        EXPECT_EQ(profile.adAllowed, item.adAllowed) << item.data;
        ASSERT_EQ(profile.apps.size(), 1u) << item.data;
        EXPECT_EQ(profile.apps[0].fromAppStore, item.fromAppStore) << item.data;
        EXPECT_EQ(profile.apps[0].name, "app") << item.data;
        EXPECT_FALSE(profile.apps[0].xapk) << item.data;
    }
}

// A packageName that is not a string counts as missing. Other fields are still read, and the
// package set beforehand is kept.
TEST(AppInfoReading, NoPackageNameSetsTheFieldsButAddsNoApplication) {
    QVDownloaderModel model;
    AppProfile profile;
    profile.package = "from.file.name";
    model._initAppInfoForCN(R"({"data": {"desktopGameName": "Named", "packageName": 7}})", profile);
    EXPECT_TRUE(profile.apps.empty());
    EXPECT_EQ(profile.desktopGameName, "Named");
    EXPECT_EQ(profile.package, "from.file.name");
}

// Text that is not JSON, a top-level array, invalid UTF-8, 300000 levels of nesting and a 1 MiB
// string value are all logged as "not object". A missing "data" and a "data" that is not an
// object, null included, each have their own message.
TEST(AppInfoReading, UnusableAnswersAreLoggedAndChangeNothing) {
    struct Case {
        std::string response;
        const char* message;
    };
    const Case cases[] = {
        {"not json", "not object"},
        {"[1]", "not object"},
        {std::string(R"({"data": {"packageName": "p)") + "\xc3\x28" + R"("}})", "not object"},
        {std::string(300000, '[') + std::string(300000, ']'), "not object"},
        {R"({"data": {"packageName": "p", "x": ")" + std::string(1024 * 1024, 'x') + "\"}}", "not object"},
        {R"({"code": 1})", "no data"},
        {R"({"data": "p"})", "data is not object"},
        {R"({"data": null})", "data is not object"},
    };
    for (const auto& item : cases) {
        standin::LogCapture log;
        QVDownloaderModel model;
        AppProfile profile;
        model._initAppInfoForCN(item.response, profile);
        EXPECT_TRUE(log.has(kTag, item.message)) << item.response.substr(0, 40);
        EXPECT_TRUE(profile.apps.empty());
        EXPECT_TRUE(profile.package.empty());
    }
}

}  // namespace
