// The switch to Mirelo5 when the machine cannot run the chosen edition.

#include "base/log/log.h"
#include "model/downloader_model.h"

void QVDownloaderModel::switchToMirelo5() {
    // Clearing the folder first makes _calcInstallPath propose a folder afresh, and that happens
    // even when the switch stops below because the configuration is unread.
    installFolder.clear();
    _calcInstallPath();
    std::string version;
    {
        std::lock_guard<std::mutex> lock(playerConfigLock);
        if (!playerConfigRead) {
            LOGP("switch before the configuration is read");
            return;
        }
        playerConfig.vershow = mirelo5Config.vershow;
        playerConfig.ver = mirelo5Config.ver;
        playerConfig.url = mirelo5Config.url;
        playerConfig.url_spare = mirelo5Config.url_spare;
        version = playerConfig.ver;
    }
    // Called after the lock is released, with the version copied inside it.
    if (playerVersionKnown)
        playerVersionKnown(version);
}
