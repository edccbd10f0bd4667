/*
 * Creates the game's desktop launcher from the published profile and records the game name in the
 * player's settings file.
 */
#include "base/log/log.h"
#include "install/path/calc_install_path.h"
#include "install/setup/desktop_shortcut.h"
#include "install/setup/post_install.h"
#include "model/downloader_model.h"
#include "utility/argument_value.h"
#include "utility/ini_file.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"
#include "utility/user_folders.h"

void QVDownloaderModel::createApkShortCut() {
    const AppProfile found = profile();
    const std::string& desktopGameName = found.desktopGameName;
    const std::string icon = install::gameIconPath(installFolder, desktopGameName);
    // The icon is written by the post-install steps, so a game whose icon download or conversion
    // failed gets no launcher.
    if (desktopGameName.empty() || !utility::ufile::exists(icon))
        return;
    LOGP("start create shortcut");
    // The launcher starts in the install folder with one argument: "package=" followed by runApp
    // as argumentValue formats it.
    install::createShortcut(utility::ufile::desktopDir(), desktopGameName, icon, installFolder,
                            install::joinPath(installFolder, "vurezeda"),
                            "package=" + utility::argumentValue(found.runApp));
    // Stored as the ANSI round trip leaves it.
    utility::writeIniValue(install::settingsFile(installFolder), "setting", "shortcut",
                           utility::ansiToUtf8(utility::utf8ToAnsi(desktopGameName)));
}
