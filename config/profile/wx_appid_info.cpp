// The mini-game lookup: a package named "wx..." is a mini-game opened inside the player.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <thread>

#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/profile/profile_requests.h"
#include "model/downloader_model.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/json/json_reader.h"

// Fills profile.wxIcon and profile.wxGameName from the service's "data" object. It then fetches
// the icon to the OpenID's image path and hands that path and the game name to imageCallback.
void QVDownloaderModel::_getWXAppidInfo(AppProfile& profile) {
    rapidjson::StringBuffer body;
    rapidjson::Writer<rapidjson::StringBuffer> writer(body);
    writer.StartObject();
    writer.Key("openId");
    // The OpenID goes out as a JSON integer and the package as a string.
    writer.Int64(utility::json::leadingInteger(openId));
    writer.Key("appId");
    // The length is passed explicitly, so rapidjson writes the whole string rather than stopping
    // at a NUL.
    writer.String(profile.package.c_str(), static_cast<rapidjson::SizeType>(profile.package.size()));
    writer.EndObject();
    LOGP("report: %s", body.GetString());

    std::string response;
    // The post's result is not checked here. A response that fails to parse, or has no object
    // "data", leaves both fields as they were.
    config::profile::postWithRetry(config::profile::Transfers{configDownloader, imageDownloader, exitFlag},
                                   "QVDownloaderModel::_getWXAppidInfo",
                                   ConfigImp::instance().getMiniGameUrl(), body.GetString(), response);
    rapidjson::Document document;
    if (utility::json::parseJson(response, document) && document.IsObject()) {
        const auto data = document.FindMember("data");
        if (data != document.MemberEnd() && data->value.IsObject()) {
            utility::json::readString(data->value, "icon", profile.wxIcon);
            utility::json::readString(data->value, "gameName", profile.wxGameName);
        }
    }
    // Without both an icon URL and a name nothing follows: no download and no callback.
    if (profile.wxIcon.empty() || profile.wxGameName.empty())
        return;

    const std::string path = config::profile::profileImagePath(openId, "_icon.png");
    LOGP("start download png");
    // libcurl is tried only when the platform download failed and the exit flag is not yet set.
    if (!imageDownloader.download2file(profile.wxIcon, path, utility::transfer::kIconCap) &&
        !exitFlag.load()) {
        LOGP("use curl");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MRCurlDownloader curl;
        if (curl.downloadFile(path, profile.wxIcon, {}, utility::transfer::kIconCap, &exitFlag))
            LOGP("download sucess");
    }
    if (imageCallback)
        imageCallback("", path, profile.wxGameName);
}
