/*
 * Recomputes the proposed install folder from the saved interrupted folder, the current user's
 * registry InstallDir (read only when the key opens), the desktop shortcut path and the edition's
 * sub-folder. It stores calcInstallPath's folder, best drive and player-present flag on the model.
 * setInstallPath takes a chosen folder directly.
 */
#include "base/log/log.h"
#include "config/config_imp.h"
#include "install/path/calc_install_path.h"
#include "model/downloader_model.h"
#include "utility/reg_key.h"
#include "utility/ufile.h"
#include "utility/user_folders.h"

void QVDownloaderModel::_calcInstallPath() {
    const ConfigImp& config = ConfigImp::instance();
    install::InstallPathSources sources;
    sources.interruptedFolder = config.readPlayerPath();
    utility::RegKey key;
    if (key.RegRegOpen(utility::RegRoot::CurrentUser, config.getRegistryKey(), utility::kKeyRead) ==
        utility::kRegSuccess)
        key.RegRead("InstallDir", sources.registryFolder);
    const std::string shortcutName = config.getShortcutName();
    const std::string desktop = utility::ufile::desktopDir();
    if (!shortcutName.empty() && !desktop.empty())
        sources.shortcutPath = desktop + "/" + shortcutName;
    sources.installSubFolder = config.getInstallSubFolder();
    const install::InstallPathDecision decision =
        install::calcInstallPath(installFolder, sources, *install::linuxDriveProbe());
    installFolder = decision.folder;
    bestPath = decision.bestPath;
    bestDriveIsSSD = decision.bestIsSSD;
    playerPresent = decision.playerPresent;
}

void QVDownloaderModel::setInstallPath(const std::string& path) {
    installFolder = path;
    // The player counts as present when the folder holds a "vms/" folder.
    playerPresent = utility::ufile::exists(install::joinPath(path, "vms/"));
}
