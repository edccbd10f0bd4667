#pragma once
// The window's side of choosing the install folder: turning a picked folder into an install folder,
// refusing system folders, suggesting a better drive, and the check made when the user presses Install.

#include <functional>
#include <string>

#include "install/path/drive_probe.h"
#include "install/path/prompt_sink.h"

namespace install {

// The edition's folder names (ConfigImp).
struct EditionFolders {
    std::string installSubFolder;  // "orvelle/Mirelo14/"
    std::string editionName;       // "Mirelo14"
    std::string productWord;       // "Mirelo"
};

// The folder a picked `path` becomes: a drive root gets the edition's sub-folder, a folder named
// "orvelle" the edition name, a folder naming neither the product nor the player the sub-folder; a
// valid result is tidied.
std::string installFolderFor(const IDriveProbe& probe, const EditionFolders& edition,
                             const std::string& path);

struct PathChoice {
    const IDriveProbe& probe;
    IPromptSink& prompts;
    // The install folder now.
    std::function<std::string()> currentFolder;
    // applyInstallPath of the window: makes the folder the install folder and shows it.
    std::function<void(const std::string& path)> apply;
    // The best drive's proposal and flag, from the last _calcInstallPath.
    std::string bestPath;
    bool bestIsSSD = false;
};

// The user picked `path`; `silent` for the path box and re-checks (no same-drive shortcut, no SSD prompt).
void changePathClac(const PathChoice& choice, bool silent, const std::string& path);

// The check when the user presses Install: trims `folder` in place; false after showing the box and
// reporting "downloader_start_install_fail" with the reason ("path_error" or "space_notEnough").
bool checkInstallPath(const IDriveProbe& probe, IPromptSink& prompts, std::string& folder,
                      const std::function<void(const std::string& reason)>& reportFailure);

}  // namespace install
