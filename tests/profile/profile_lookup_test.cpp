#include <gtest/gtest.h>

#include <filesystem>

#include "model/downloader_model.h"
#include "tests/profile/profile_test_env.h"

namespace {

// Real image files are not decoded here; their size decides whether a libcurl download counts.
const std::string kBackground(20000, 'b');
const std::string kIcon(8000, 'i');
// A libcurl download of only 300 bytes counts as a failure, as SmallLibcurlImageCountsAsFailed
// checks.
const std::string kTinyIcon(300, 't');

// The three arguments of one imageCallback call, in the order the callback receives them.
struct ImageCall {
    std::string bgPath;
    std::string iconPath;
    std::string gameName;
};

class ProfileLookupTest : public profile_test::ServiceTest {
  protected:
    // The images go to the static folder (served = true), so they are reachable at url("/bg.jpg")
    // and so on, and every image callback of the model is recorded in calls.
    void SetUp() override {
        ServiceTest::SetUp();
        putData("bg.jpg", kBackground, true);
        putData("icon.png", kIcon, true);
        putData("tiny.png", kTinyIcon, true);
        model.imageCallback = [this](const std::string& bg, const std::string& icon,
                                     const std::string& name) {
            calls.push_back({bg, icon, name});
        };
    }

    // A properties answer for `openId` naming the background and icon at `bgPath` and `iconPath`.
    void putProperties(const std::string& openId, const std::string& bgPath, const std::string& iconPath) {
        putData("properties/" + openId + ".json",
                R"({"data": {"packageName": "com.example.game", "installBg": ")" + url(bgPath) +
                    R"(", "desktopGamePng": ")" + url(iconPath) + R"(", "desktopGameName": "Example"}})");
    }

    // Saved images are named <openId>_bg.jpg and <openId>_icon.png directly inside imageFolder().
    std::string imagePath(const std::string& name) const { return (imageFolder() / name).string(); }

    QVDownloaderModel model;
    std::vector<ImageCall> calls;
    AppProfile profile;
};

// "1234" has fewer than five characters, so no properties request is made and the log shows an
// empty package. "123" is also short but is still looked up, and the log records the id, the full
// URL with ?openid=123 and the package found.
TEST_F(ProfileLookupTest, OpenIdNeedsFiveCharactersOrTheTestCampaign) {
    putData("properties/123.json", R"({"data": {"packageName": "com.example.game"}})");
    model.openId = "1234";
    model._getPackageByOpenID(profile);
    EXPECT_EQ(requestCount("/mnq/properties"), 0);
    EXPECT_TRUE(profile.apps.empty());
    EXPECT_TRUE(log->has("QVDownloaderModel::_getPackageByOpenID", "package is "));

    model.openId = "123";
    model._getPackageByOpenID(profile);
    EXPECT_EQ(requestCount("/mnq/properties"), 1);
    ASSERT_EQ(profile.apps.size(), 1u);
    EXPECT_EQ(profile.package, "com.example.game");
    EXPECT_TRUE(log->has("QVDownloaderModel::_getPackageByOpenID", "start get openid : 123 's config"));
    EXPECT_TRUE(
        log->has("QVDownloaderModel::_getPackageByOpenID", "url " + url("/mnq/properties?openid=123")));
    EXPECT_TRUE(log->has("QVDownloaderModel::_getPackageByOpenID", "package is com.example.game"));
}

// The background is fetched first; once it is saved, /icon.png is never requested and the callback
// gets an empty icon path.
TEST_F(ProfileLookupTest, BackgroundImageWinsOverTheIcon) {
    putProperties("10086", "/bg.jpg", "/icon.png");
    model.openId = "10086";
    model._getPackageByOpenID(profile);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bgPath, imagePath("10086_bg.jpg"));
    EXPECT_EQ(calls[0].iconPath, "");
    EXPECT_EQ(profile_test::readFile(calls[0].bgPath), kBackground);
    EXPECT_FALSE(std::filesystem::exists(imagePath("10086_icon.png")));
    EXPECT_EQ(requestCount("/icon.png"), 0);
}

// /missing.jpg answers 404, so the icon is tried next and the callback gets the icon path with the
// properties' game name.
TEST_F(ProfileLookupTest, IconFollowsWhenTheBackgroundFails) {
    putProperties("10086", "/missing.jpg", "/icon.png");
    model.openId = "10086";
    model._getPackageByOpenID(profile);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bgPath, "");
    EXPECT_EQ(calls[0].iconPath, imagePath("10086_icon.png"));
    EXPECT_EQ(calls[0].gameName, "Example");
    EXPECT_EQ(profile_test::readFile(calls[0].iconPath), kIcon);
    // The 404 page libcurl stored is no image: nothing stays behind.
    EXPECT_FALSE(std::filesystem::exists(imagePath("10086_bg.jpg")));
}

// Each fault fails only the first request ("times": 1). A count of two for each path shows one
// libcurl retry per request, and the retried answers still produce the application and the
// background.
TEST_F(ProfileLookupTest, LibcurlTakesOverEachRequestWhenThePlatformRouteFails) {
    putProperties("10086", "/bg.jpg", "/icon.png");
    fault(R"({"path": "/mnq/properties", "status": 502, "times": 1})");
    fault(R"({"path": "/bg.jpg", "status": 500, "times": 1})");
    model.openId = "10086";
    model._getPackageByOpenID(profile);
    EXPECT_EQ(requestCount("/mnq/properties"), 2);
    EXPECT_EQ(requestCount("/bg.jpg"), 2);
    ASSERT_EQ(profile.apps.size(), 1u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(profile_test::readFile(calls[0].bgPath), kBackground);
}

// The platform request for /tiny.png fails, and libcurl then fetches all 300 bytes. That is still
// too small, so with the background also missing no callback fires and no icon file is kept.
TEST_F(ProfileLookupTest, SmallLibcurlImageCountsAsFailed) {
    putProperties("10086", "/missing.jpg", "/tiny.png");
    fault(R"({"path": "/tiny.png", "status": 500, "times": 1})");
    model.openId = "10086";
    model._getPackageByOpenID(profile);
    EXPECT_EQ(requestCount("/tiny.png"), 2);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(std::filesystem::exists(imagePath("10086_icon.png")));
}

// The three faults are an error status, an unparseable body and a redirect that loops back to the
// same path. In each case no application is added, yet the icon already held in the profile is
// still downloaded and reported once.
TEST_F(ProfileLookupTest, FailedOrUnusableAnswersStillRunTheImageSteps) {
    for (const char* faultJson :
         {R"({"path": "/mnq/properties", "status": 500})", R"({"path": "/mnq/properties", "garbage": true})",
          R"({"path": "/mnq/properties", "redirect": "/mnq/properties"})"}) {
        SCOPED_TRACE(faultJson);
        // These faults have no "times", so they last until clearFaults at the end of the
        // iteration; without that, one fault would stack onto the next.
        fault(faultJson);
        // A fresh model and profile per fault keep one iteration's results out of the next.
        QVDownloaderModel fresh;
        fresh.openId = "10086";
        AppProfile kept;
        kept.desktopGamePng = url("/icon.png");
        kept.desktopGameName = "Kept";
        int iconCalls = 0;
        fresh.imageCallback = [&](const std::string&, const std::string& icon, const std::string&) {
            iconCalls += icon.empty() ? 0 : 1;
        };
        fresh._getPackageByOpenID(kept);
        EXPECT_TRUE(kept.apps.empty());
        EXPECT_EQ(iconCalls, 1);
        service->clearFaults();
    }
}

// A package starting with "wx" is handled as a mini-game. No properties request is made, and
// installBg is ignored even though it is set. The wx-mini-game answer fills wxGameName and wxIcon,
// and the report logs openId as a number.
TEST_F(ProfileLookupTest, MiniGameSkipsPropertiesAndBackground) {
    putData("wx-mini-game/wx1234abcd.json",
            R"({"data": {"icon": ")" + url("/icon.png") + R"(", "gameName": "Mini"}})");
    model.openId = "10086";
    profile.package = "wx1234abcd";
    profile.installBg = url("/bg.jpg");
    model._getPackageByOpenID(profile);
    EXPECT_EQ(requestCount("/mnq/properties"), 0);
    EXPECT_EQ(requestCount("/bg.jpg"), 0);
    EXPECT_EQ(profile.wxGameName, "Mini");
    EXPECT_EQ(profile.wxIcon, url("/icon.png"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].iconPath, imagePath("10086_icon.png"));
    EXPECT_EQ(calls[0].gameName, "Mini");
    EXPECT_EQ(profile_test::readFile(calls[0].iconPath), kIcon);
    EXPECT_TRUE(
        log->has("QVDownloaderModel::_getWXAppidInfo", R"(report: {"openId":10086,"appId":"wx1234abcd"})"));
}

// /gone.png cannot be fetched by either stack, as the "use curl" log line shows, yet the callback
// still fires with the icon path.
TEST_F(ProfileLookupTest, MiniGameIconCallbackFiresEvenWhenTheIconFails) {
    putData("wx-mini-game/wxgame.json",
            R"({"data": {"icon": ")" + url("/gone.png") + R"(", "gameName": "Mini"}})");
    model.openId = "10086";
    profile.package = "wxgame";
    model._getPackageByOpenID(profile);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].iconPath, imagePath("10086_icon.png"));
    EXPECT_TRUE(log->has("QVDownloaderModel::_getWXAppidInfo", "use curl"));
}

// A redirect to an ftp URL fails a POST. For the mini-game info it fails once and the second
// attempt succeeds. For custom-game it fails every time, so exactly two attempts are made.
TEST_F(ProfileLookupTest, PostsAreTriedTwice) {
    putData("wx-mini-game/wxgame.json",
            R"({"data": {"icon": ")" + url("/icon.png") + R"(", "gameName": "Mini"}})");
    fault(R"({"path": "/mnq/wx-mini-game/info", "redirect": "ftp://127.0.0.1/", "times": 1})");
    model.openId = "10086";
    profile.package = "wxgame";
    model._getWXAppidInfo(profile);
    EXPECT_EQ(requestCount("/mnq/wx-mini-game/info"), 2);
    EXPECT_EQ(profile.wxGameName, "Mini");

    fault(R"({"path": "/mnq/custom-game", "redirect": "ftp://127.0.0.1/"})");
    QVDownloaderModel byGame;
    byGame.gameId = "42";
    AppProfile found;
    byGame._getAppInfoByGameID(found);
    EXPECT_EQ(requestCount("/mnq/custom-game"), 2);
    // The game id alone still makes an application.
    ASSERT_EQ(found.apps.size(), 1u);
    EXPECT_EQ(found.apps[0].gameId, "42");
}

// The same answer is read with gameFlag "1" and "2"; only "2" marks the application as coming from
// the app store.
TEST_F(ProfileLookupTest, GameIdProfileFillsTheApplication) {
    putData("custom-game/42.json", R"({"data": {"icon": ")" + url("/icon.png") +
                                       R"(", "gameName": "Game 42", "appPackageName": "com.example.g42",
                                       "appDownloadUrl": "http://apk.test/g42.apk"}})");
    for (const char* flag : {"1", "2"}) {
        QVDownloaderModel byGame;
        byGame.openId = "10086";
        // "42abc" is kept verbatim as the application's gameId, while the report logs only its
        // leading number, {"id":42}.
        byGame.gameId = "42abc";
        byGame.gameFlag = flag;
        AppProfile found;
        byGame._getAppInfoByGameID(found);
        EXPECT_EQ(found.desktopGameIco, url("/icon.png"));
        EXPECT_EQ(found.runApp, "com.example.g42");
        ASSERT_EQ(found.apps.size(), 1u);
        EXPECT_EQ(found.apps[0].name, "Game 42");
        EXPECT_EQ(found.apps[0].packageName, "com.example.g42");
        EXPECT_EQ(found.apps[0].downloadUrl, "http://apk.test/g42.apk");
        EXPECT_EQ(found.apps[0].gameId, "42abc");
        EXPECT_EQ(found.apps[0].fromAppStore, std::string(flag) == "2");
        EXPECT_EQ(profile_test::readFile(imagePath("10086_icon.png")), kIcon);
    }
    EXPECT_TRUE(log->has("QVDownloaderModel::_getAppInfoByGameID", R"(report: {"id":42})"));
    EXPECT_TRUE(log->has("QVDownloaderModel::_getAppInfoByGameID",
                         "download url:http://apk.test/g42.apk name:com.example.g42"));

    // Ids that are zero, negative, non-numeric or empty add no application and make no request.
    for (const char* skipped : {"0", "abc", "", "-3"}) {
        QVDownloaderModel byGame;
        byGame.gameId = skipped;
        AppProfile found;
        byGame._getAppInfoByGameID(found);
        EXPECT_TRUE(found.apps.empty()) << skipped;
    }
    // Only the two runs with flags "1" and "2" reached the service.
    EXPECT_EQ(requestCount("/mnq/custom-game"), 2);
}

// Open ids with separators, parent references, an embedded NUL and a newline each produce one icon
// file, and every file must sit directly in imageFolder, so its relative path holds no '/'.
TEST_F(ProfileLookupTest, ImageFileNamesStayInTheirFolder) {
    putData("custom-game/42.json", R"({"data": {"icon": ")" + url("/icon.png") + R"(", "gameName": "G"}})");
    for (const std::string& openId :
         std::vector<std::string>{"../../escape", "a/b", std::string("x\0y", 3), "..", "\n"}) {
        QVDownloaderModel byGame;
        byGame.openId = openId;
        byGame.gameId = "42";
        AppProfile found;
        byGame._getAppInfoByGameID(found);
    }
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home()))
        if (entry.is_regular_file())
            written.push_back(entry.path().lexically_relative(imageFolder()).string());
    // One file per open id, and nothing else under the private home.
    EXPECT_EQ(written.size(), 5u);
    for (const auto& name : written)
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
}

}  // namespace
