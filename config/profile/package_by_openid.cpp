// The properties lookup of the run's OpenID and the images of its profile.

#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/profile/profile_requests.h"
#include "model/downloader_model.h"
#include "utility/json/json_reader.h"
#include "utility/ufile.h"

namespace {

// OpenIDs shorter than this name no campaign, except the test campaign "123".
constexpr std::size_t kShortestOpenId = 5;

bool startsWithWx(const std::string& package) {
    // A prefix test: rfind from position 0 can only match at the start.
    return package.rfind("wx", 0) == 0;
}

}  // namespace

void QVDownloaderModel::_getPackageByOpenID(AppProfile& profile) {
    // Example: "abcd" is skipped, while "abcde" and "123" are looked up. The image downloads below
    // run in either case.
    if (openId.size() >= kShortestOpenId || openId == "123") {
        LOGP("start get openid : %s 's config", openId.c_str());
        const std::string url = ConfigImp::instance().getProfileUrl(openId, profile.package);
        LOGP("url %s", url.c_str());
        // Packages starting with "wx" go to their own lookup and return before the background and
        // icon downloads.
        if (startsWithWx(profile.package)) {
            _getWXAppidInfo(profile);
            return;
        }
        std::string response;
        config::profile::fetchDocument(
            config::profile::Transfers{configDownloader, imageDownloader, exitFlag}, url, response);
        LOGP("get config sucess %s", response.c_str());
        // An empty response from a failed fetch leaves the profile as it was.
        if (!response.empty())
            _initAppInfoForCN(response, profile);
    }
    LOGP("package is %s", profile.package.c_str());

    if (!profile.installBg.empty()) {
        const std::string path = config::profile::profileImagePath(openId, "_bg.jpg");
        // The old file is removed first, so a failed download leaves no earlier image at that
        // path.
        utility::ufile::removeFile(path);
        LOGP("start download bg %s", profile.installBg.c_str());
        if (config::profile::downloadImage(
                config::profile::Transfers{configDownloader, imageDownloader, exitFlag}, profile.installBg,
                path)) {
            // The background path goes in the first argument; the icon path and name go in the
            // second and third.
            if (imageCallback)
                imageCallback(path, "", "");
            // A downloaded background skips the icon download entirely.
            return;
        }
    }
    _downloadProfileIcon(profile);
}

void QVDownloaderModel::_initAppInfoForCN(const std::string& response, AppProfile& profile) {
    LOGP("calc json");
    rapidjson::Document document;
    if (!utility::json::parseJson(response, document) || !document.IsObject()) {
        LOGP("not object");
        return;
    }
    const auto dataMember = document.FindMember("data");
    if (dataMember == document.MemberEnd()) {
        LOGP("no data");
        return;
    }
    const rapidjson::Value& data = dataMember->value;
    if (!data.IsObject()) {
        LOGP("data is not object");
        return;
    }

    AppInfo app;
    // Defaults: an app named "app" installed from the store. A non-empty installApkUrl below
    // switches it to the direct download.
    app.name = "app";
    app.fromAppStore = true;
    // The package and the app to run are replaced only when the field is present as a string.
    if (utility::json::readString(data, "packageName", app.packageName)) {
        profile.package = app.packageName;
        profile.runApp = app.packageName;
    }
    utility::json::readString(data, "installFileName", app.name);
    if (utility::json::readString(data, "installApkUrl", app.downloadUrl) && !app.downloadUrl.empty())
        app.fromAppStore = false;
    utility::json::readString(data, "playerLoadingBgV", profile.loadingBgV);
    utility::json::readString(data, "playerLoadingBgH", profile.loadingBgH);
    utility::json::readString(data, "startupTitle", profile.startupTitle);
    utility::json::readString(data, "desktopGameIco", profile.desktopGameIco);
    utility::json::readString(data, "desktopGamePng", profile.desktopGamePng);
    utility::json::readString(data, "desktopGameName", profile.desktopGameName);
    utility::json::readString(data, "installBg", profile.installBg);
    utility::json::readString(data, "desktopWallpaper", profile.desktopWallpaper);
    utility::json::readString(data, "resolution", app.resolution);
    int64_t number = 0;
    // gameid is read as an integer and kept as decimal text.
    if (utility::json::readInteger(data, "gameid", number))
        app.gameId = std::to_string(number);
    if (utility::json::readInteger(data, "cleanmodel", number))
        profile.cleanModel = number != 0;

    // Ads stay allowed unless blockAds is non-zero or either loading background is set.
    profile.adAllowed = true;
    if (utility::json::readInteger(data, "blockAds", number) && number != 0)
        profile.adAllowed = false;
    if (!profile.loadingBgH.empty() || !profile.loadingBgV.empty())
        profile.adAllowed = false;
    LOGP("ad suport %d", profile.adAllowed ? 1 : 0);
    if (utility::json::readInteger(data, "xapk", number))
        app.xapk = number != 0;

    // Only an app with a package name is listed.
    if (!app.packageName.empty())
        profile.apps.push_back(std::move(app));
    LOGP("bg: %s", profile.installBg.c_str());
    LOGP("icon: %s", profile.desktopGameIco.c_str());
}

void QVDownloaderModel::_downloadProfileIcon(const AppProfile& profile) {
    // The icon needs both the image URL and the name that the callback passes on. Without either,
    // nothing is removed or fetched.
    if (profile.desktopGamePng.empty() || profile.desktopGameName.empty())
        return;
    const std::string path = config::profile::profileImagePath(openId, "_icon.png");
    // The earlier icon is removed first, so a failed download leaves no earlier file at that path.
    utility::ufile::removeFile(path);
    if (config::profile::downloadImage(
            config::profile::Transfers{configDownloader, imageDownloader, exitFlag}, profile.desktopGamePng,
            path) &&
        imageCallback)
        imageCallback("", path, profile.desktopGameName);
}
