// The game-profile lookup of the run's game id.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/profile/profile_requests.h"
#include "model/downloader_model.h"
#include "utility/json/json_reader.h"

void QVDownloaderModel::_getAppInfoByGameID(AppProfile& profile) {
    const int64_t id = utility::json::leadingInteger(gameId);
    // An empty game id, or one whose leading integer is not positive, sends no request and adds
    // nothing to the profile.
    if (gameId.empty() || id <= 0)
        return;

    rapidjson::StringBuffer body;
    rapidjson::Writer<rapidjson::StringBuffer> writer(body);
    writer.StartObject();
    writer.Key("id");
    writer.Int64(id);
    writer.EndObject();
    // Example: game id "123" posts {"id":123}.
    LOGP("report: %s", body.GetString());

    std::string response;
    config::profile::postWithRetry(config::profile::Transfers{configDownloader, imageDownloader, exitFlag},
                                   "QVDownloaderModel::_getAppInfoByGameID",
                                   ConfigImp::instance().getCustomGameUrl(), body.GetString(), response);
    std::string appDownloadUrl;
    rapidjson::Document document;
    // A failed fetch or parse leaves the profile fields as they were, but the icon download and
    // the app entry below still run.
    if (!response.empty() && utility::json::parseJson(response, document) && document.IsObject()) {
        const auto data = document.FindMember("data");
        if (data != document.MemberEnd() && data->value.IsObject()) {
            // The icon URL fills both fields because _downloadProfileIcon downloads from
            // desktopGamePng.
            if (utility::json::readString(data->value, "icon", profile.desktopGameIco))
                profile.desktopGamePng = profile.desktopGameIco;
            utility::json::readString(data->value, "gameName", profile.desktopGameName);
            if (utility::json::readString(data->value, "appPackageName", profile.package))
                profile.runApp = profile.package;
            utility::json::readString(data->value, "appDownloadUrl", appDownloadUrl);
        }
    }

    _downloadProfileIcon(profile);

    AppInfo app;
    app.name = profile.desktopGameName;
    app.packageName = profile.package;
    app.downloadUrl = appDownloadUrl;
    app.gameId = gameId;
    app.fromAppStore = gameFlag == "2";
    LOGP("download url:%s name:%s", app.downloadUrl.c_str(), app.packageName.c_str());
    // gameId is non-empty past the first check, so this entry is always added, even when the
    // lookup found nothing.
    if (!app.downloadUrl.empty() || !app.gameId.empty() || !app.packageName.empty())
        profile.apps.push_back(std::move(app));
}
