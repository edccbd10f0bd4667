// The configuration thread: the remote player configuration, then the application profile.

#include <cerrno>

#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/remote/remote_config_reader.h"
#include "model/downloader_model.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/json/json_reader.h"
#include "utility/own_file.h"
#include "utility/transfer/fallback_chain.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

void QVDownloaderModel::startGetPlayerUrl() {
    if (!activeConfig().url.empty())
        return;
    configThread.stop(WorkerThread::kInfinite);
    configThread.start(
        new MemberFuncRunable<QVDownloaderModel>(this, &QVDownloaderModel::_threadGetPlayerUrl));
}

void QVDownloaderModel::_threadGetPlayerUrl() {
    LOGP("start get config");
    const std::string& overridePath = ConfigImp::instance().overrideFilePath();
    std::string response;
    if (utility::ufile::exists(overridePath)) {
        LOGP("read orvelleex from cache");
        // One byte over the cap, so that a larger file is refused rather than cut.
        // Root's file too: the override usually lives in a system folder.
        utility::FileRead read = utility::readOwnFileCapped(overridePath, utility::json::kMaxJsonDocument + 1,
                                                            utility::FileOwners::kRunningUserOrRoot);
        response = std::move(read.bytes);
        if (!read.ok())
            LOGP("read %s failed! errno = %d", overridePath.c_str(), read.error);
    } else {
        using utility::transfer::Stack;
        const std::string url = ConfigImp::instance().getConfigUrl();
        utility::transfer::runFallbackChain("QVDownloaderModel::_threadGetPlayerUrl",
                                            {{Stack::kPlatform, url}, {Stack::kCurl, url, "error 1"}},
                                            {[this, &response](const std::string& from) {
                                                 return configDownloader.download2mem(response, from);
                                             },
                                             [this, &response](const std::string& from) {
                                                 response.clear();
                                                 return MRCurlDownloader().downloadMemory(from, {}, response,
                                                                                          &exitFlag);
                                             }},
                                            [this] { return !exitFlag.load(); });
    }
    LOGP("get config end");

    PlayerConfig read;
    {
        // The edition is read under the lock, so that a switch of edition either comes first or finds the
        // records filled.
        std::lock_guard<std::mutex> lock(playerConfigLock);
        const config::remote::ReadContext context{ConfigImp::instance().editionType(),
                                                  utility::usystem::isWin7(),
                                                  ConfigImp::instance().downloadHost()};
        if (!config::remote::readPlayerConfig(response, context, playerConfig, mirelo5Config))
            LOGP("error 2");
        if (playerConfig.url_spare.empty())
            playerConfig.url_spare = playerConfig.url;
        playerConfigRead = true;
        read = playerConfig;
    }
    if (playerVersionKnown)
        playerVersionKnown(read.ver);
    LOGP("version:%s url:%s spareurl:%s", read.ver.c_str(), read.url.c_str(), read.url_spare.c_str());

    // The lookups fill this thread's own copy; the others see it once it is published whole.
    AppProfile found = profile();
    // At shutdown the profile lookups would only be refused one after the other.
    if (!found.apps.empty() || exitFlag.load())
        return;
    if (gameFlag.empty())
        _getPackageByOpenID(found);
    else
        _getAppInfoByGameID(found);
    publishProfile(std::move(found));
}
