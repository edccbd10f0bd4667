/*
 * Picks the install folder from, in order: the folder already set, an interrupted download's
 * folder, the recorded folder when the player is in it, the folder of the launcher's target, and
 * last the best drive's root plus the edition's sub-folder. It also fills bestPath and bestIsSSD
 * from the drive probe. When a folder was found, it records whether that folder holds the player's
 * data folder.
 */
#include "install/path/calc_install_path.h"

#include "base/log/log.h"
#include "install/path/install_path.h"
#include "utility/shortcut.h"
#include "utility/ufile.h"

namespace install {
namespace {

constexpr char kTag[] = "QVDownloaderModel::_calcInstallPath";

}  // namespace

// Example: "/a" and "b" give "/a/b"; "/a/" and "b" also give "/a/b"; "" and "b" give "b".
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

InstallPathDecision calcInstallPath(const std::string& currentFolder, const InstallPathSources& sources,
                                    const IDriveProbe& probe) {
    InstallPathDecision decision;
    decision.folder = currentFolder;
    bool interrupted = false;
    if (decision.folder.empty()) {
        decision.folder = sources.interruptedFolder;
        interrupted = !decision.folder.empty();
        if (!interrupted)
            decision.folder = sources.registryFolder;
    }
    LOGT(kTag, "read from reg: path is %s", decision.folder.c_str());
    // A folder given by the caller, or the recorded one, is dropped when the player is not in it;
    // an interrupted download's folder skips this test.
    if (!interrupted && !decision.folder.empty() &&
        !utility::ufile::exists(joinPath(decision.folder, "vurezeda"))) {
        LOGT(kTag, "%s is not exist player", decision.folder.c_str());
        decision.folder.clear();
    }
    if (decision.folder.empty() && !sources.shortcutPath.empty()) {
        std::string target;
        if (utility::usystem::resolveShortcutFromFile(sources.shortcutPath, target) == 0 && !target.empty() &&
            utility::ufile::exists(target)) {
            // Keeps the trailing "/": a target of "/x/y/p" gives "/x/y/". With no "/" in the
            // target, rfind gives npos, npos + 1 is 0, and the folder comes out empty.
            decision.folder = target.substr(0, target.rfind('/') + 1);
            LOGT(kTag, "read player path from shortcut %s", decision.folder.c_str());
        }
    }
    if (!decision.folder.empty()) {
        decision.playerPresent = utility::ufile::exists(joinPath(decision.folder, "vms/"));
        decision.bestPath = getMaxFreeSpaceDrive(probe, decision.bestIsSSD);
    } else {
        // When no drive qualifies the probe gives "", which leaves only the sub-folder.
        decision.folder = getMaxFreeSpaceDrive(probe, decision.bestIsSSD) + sources.installSubFolder;
        LOGT(kTag, "get install path from MaxFreeSpace: %s", decision.folder.c_str());
        decision.bestPath = decision.folder;
    }
    return decision;
}

}  // namespace install
