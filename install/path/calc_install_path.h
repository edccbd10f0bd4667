#pragma once
// The install folder decided at start-up: an interrupted download's folder, the edition's recorded
// install folder, the folder of the desktop launcher's program, or the best drive's proposal.

#include <string>

#include "install/path/drive_probe.h"

namespace install {

struct InstallPathSources {
    // The folder of an unfinished download ("downloading.ini"); taken as it is.
    std::string interruptedFolder;
    // "InstallDir" of the edition's key; kept only when the player is there.
    std::string registryFolder;
    // The edition's desktop launcher; empty for an edition without one.
    std::string shortcutPath;
    // The edition's sub-folder, appended to the best drive's root when nothing else is known.
    std::string installSubFolder;
};

struct InstallPathDecision {
    std::string folder;
    std::string bestPath;
    bool bestIsSSD = false;
    // The folder holds the player's "vms" data folder.
    bool playerPresent = false;
};

InstallPathDecision calcInstallPath(const std::string& currentFolder, const InstallPathSources& sources,
                                    const IDriveProbe& probe);

// `folder` and `name` joined by exactly one "/".
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace install
