/*
 * Turns folders the user picks into install folders and decides which box, if any, follows a pick.
 * changePathClac applies the pick through PathChoice::apply, then may offer the best drive from
 * the last calculation, either when that drive is solid-state or when the pick is short of room.
 * After a declined SSD offer it re-enters itself silently. checkInstallPath is the final gate at
 * Install and reports a reason string on failure.
 */
#include "install/path/path_choice.h"

#include <algorithm>
#include <cctype>

#include "base/log/log.h"
#include "install/path/install_path.h"
#include "utility/ufile.h"

namespace install {
namespace {

constexpr char kTag[] = "QVDownloaderMainFrame::changePathClac";

std::string withoutSeparators(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '/' && c != '\\')
            out += c;
    return out;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What stands in the prompts for a drive letter: the mount point of the drive.
std::string driveName(const IDriveProbe& probe, const std::string& path) {
    Drive drive;
    return driveOf(probe, path, drive) ? drive.mountPoint : std::string();
}

bool sameDrive(const IDriveProbe& probe, const std::string& a, const std::string& b) {
    Drive first, second;
    return driveOf(probe, a, first) && driveOf(probe, b, second) && first.mountPoint == second.mountPoint;
}

}  // namespace

std::string installFolderFor(const IDriveProbe& probe, const EditionFolders& edition,
                             const std::string& path) {
    std::string folder = path;
    // A separator is added first so that the drive-root test and the endings below see a folder:
    // "/data" becomes "/data/".
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    if (isDriveRoot(probe, folder)) {
        folder += edition.installSubFolder;
    } else if (lower(folder).ends_with("orvelle/")) {
        folder += edition.editionName;
    } else if (folder.find(edition.productWord) == std::string::npos &&
               folder.find("vurezeda") == std::string::npos) {
        folder += edition.installSubFolder;
    }
    if (isValidPath(probe, folder))
        tidyPath(folder);
    return folder;
}

void changePathClac(const PathChoice& choice, bool silent, const std::string& picked) {
    const std::string oldFolder = choice.currentFolder();
    // Separators are ignored, and a pick equal to the current folder or beginning with it, such as
    // "/data/x/sub" under "/data/x/", changes nothing.
    if (withoutSeparators(picked).rfind(withoutSeparators(oldFolder), 0) == 0)
        return;
    std::string path = picked;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Refused before anything is applied, so the install folder stays as it was.
    if (isSystemFolder(path)) {
        choice.prompts.showSystemFolder();
        return;
    }
    choice.apply(path);
    if (!silent && sameDrive(choice.probe, path, oldFolder)) {
        LOGT(kTag, "same path ");
        return;
    }
    // A best path shorter than two characters counts as none.
    if (choice.bestPath.size() >= 2 && sameDrive(choice.probe, path, choice.bestPath)) {
        LOGT(kTag, "same best path");
        return;
    }
    Drive newDrive;
    const bool newIsSSD = driveOf(choice.probe, path, newDrive) && newDrive.ssd;
    if (!silent && choice.bestIsSSD && !choice.bestPath.empty() && !newIsSSD) {
        if (choice.prompts.askSsd(driveName(choice.probe, path), driveName(choice.probe, choice.bestPath)))
            choice.apply(choice.bestPath);
        else
            changePathClac(choice, true, path);
        return;
    }
    // Only usable file systems count, so a pick on an unsupported one reads 0 and always draws the
    // offer; without a best path the offer is the previous folder.
    if (getUsableFreeSpaceMB(choice.probe, path) < kLowSpaceMB) {
        LOGT(kTag, "left 17G");
        const std::string target = choice.bestPath.empty() ? oldFolder : choice.bestPath;
        if (choice.prompts.askMoreSpace(driveName(choice.probe, target)))
            choice.apply(target);
    }
}

bool checkInstallPath(const IDriveProbe& probe, IPromptSink& prompts, std::string& folder,
                      const std::function<void(const std::string& reason)>& reportFailure) {
    const auto first = folder.find_first_not_of(' ');
    folder = first == std::string::npos ? std::string()
                                        : folder.substr(first, folder.find_last_not_of(' ') - first + 1);
    if (!isValidPath(probe, folder)) {
        prompts.showPathError();
        reportFailure("path_error");
        return false;
    }
    // An existing player folder skips the space check, so reinstalling over an installation needs
    // no free room.
    const std::string player = folder + (folder.back() == '/' ? "" : "/") + "vurezeda";
    if (utility::ufile::exists(player))
        return true;
    // Here free space on any file system counts, measured against the lower kMinimumFreeMB.
    if (getFreeSpaceMB(probe, folder) >= kMinimumFreeMB)
        return true;
    prompts.showLowSpace();
    reportFailure("space_notEnough");
    return false;
}

}  // namespace install
