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
    return package.rfind("wx", 0) == 0;
}

}  // namespace

void QVDownloaderModel::_getPackageByOpenID(std::vector<AppInfo>& apps) {
    if (openId.size() >= kShortestOpenId || openId == "123") {
        LOGP("start get openid : %s 's config", openId.c_str());
        const std::string url = ConfigImp::instance().getProfileUrl(openId, package);
        LOGP("url %s", url.c_str());
        if (startsWithWx(package)) {
            _getWXAppidInfo();
            return;
        }
        std::string response;
        config::profile::fetchDocument(config::profile::Transfers{configDownloader, imageDownloader, exitFlag},
                                       url, response);
        LOGP("get config sucess %s", response.c_str());
        if (!response.empty())
            _initAppInfoForCN(response, apps);
    }
    LOGP("package is %s", package.c_str());

    if (!installBg.empty()) {
        const std::string path = config::profile::profileImagePath(openId, "_bg.jpg");
        utility::ufile::removeFile(path);
        LOGP("start download bg %s", installBg.c_str());
        if (config::profile::downloadImage(
                config::profile::Transfers{configDownloader, imageDownloader, exitFlag}, installBg, path)) {
            if (imageCallback)
                imageCallback(path, "", "");
            return;
        }
    }
    _downloadProfileIcon();
}

void QVDownloaderModel::_initAppInfoForCN(const std::string& response, std::vector<AppInfo>& apps) {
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
    app.name = "app";
    app.fromAppStore = true;
    if (utility::json::readString(data, "packageName", app.packageName)) {
        package = app.packageName;
        runApp = app.packageName;
    }
    utility::json::readString(data, "installFileName", app.name);
    if (utility::json::readString(data, "installApkUrl", app.downloadUrl) && !app.downloadUrl.empty())
        app.fromAppStore = false;
    utility::json::readString(data, "playerLoadingBgV", loadingBgV);
    utility::json::readString(data, "playerLoadingBgH", loadingBgH);
    utility::json::readString(data, "startupTitle", startupTitle);
    utility::json::readString(data, "desktopGameIco", desktopGameIco);
    utility::json::readString(data, "desktopGamePng", desktopGamePng);
    utility::json::readString(data, "desktopGameName", desktopGameName);
    utility::json::readString(data, "installBg", installBg);
    utility::json::readString(data, "desktopWallpaper", desktopWallpaper);
    utility::json::readString(data, "resolution", app.resolution);
    int64_t number = 0;
    if (utility::json::readInteger(data, "gameid", number))
        app.gameId = std::to_string(number);
    if (utility::json::readInteger(data, "cleanmodel", number))
        cleanModel = number != 0;

    adAllowed = true;
    if (utility::json::readInteger(data, "blockAds", number) && number != 0)
        adAllowed = false;
    if (!loadingBgH.empty() || !loadingBgV.empty())
        adAllowed = false;
    LOGP("ad suport %d", adAllowed ? 1 : 0);
    if (utility::json::readInteger(data, "xapk", number))
        app.xapk = number != 0;

    if (!app.packageName.empty())
        apps.push_back(std::move(app));
    LOGP("bg: %s", installBg.c_str());
    LOGP("icon: %s", desktopGameIco.c_str());
}

void QVDownloaderModel::_downloadProfileIcon() {
    if (desktopGamePng.empty() || desktopGameName.empty())
        return;
    const std::string path = config::profile::profileImagePath(openId, "_icon.png");
    utility::ufile::removeFile(path);
    if (config::profile::downloadImage(config::profile::Transfers{configDownloader, imageDownloader, exitFlag},
                                       desktopGamePng, path) &&
        imageCallback)
        imageCallback("", path, desktopGameName);
}
