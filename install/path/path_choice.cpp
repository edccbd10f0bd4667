#include "install/path/path_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/log/log.h"
#include "install/path/install_path.h"
#include "utility/ufile.h"

namespace install {
namespace {

constexpr char kTag[] = "QVDownloaderMainFrame::changePathClac";
constexpr char kSuggestionTitle[] = "安装建议";
constexpr char kAccept[] = "好的";
constexpr char kDecline[] = "不，谢谢";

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

std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    const int size = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str());
    std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, a.c_str(), b.c_str());
    return out;
}

}  // namespace

std::string installFolderFor(const IDriveProbe& probe, const EditionFolders& edition,
                             const std::string& path) {
    std::string folder = path;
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
    if (withoutSeparators(picked).rfind(withoutSeparators(oldFolder), 0) == 0)
        return;
    std::string path = picked;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (isSystemFolder(path)) {
        choice.prompts.showMessage("安装到系统目录下会影响引擎的运行，请选择新的目录", "提示", "确定");
        return;
    }
    choice.apply(path);
    if (!silent && sameDrive(choice.probe, path, oldFolder)) {
        LOGT(kTag, "same path ");
        return;
    }
    if (choice.bestPath.size() >= 2 && sameDrive(choice.probe, path, choice.bestPath)) {
        LOGT(kTag, "same best path");
        return;
    }
    Drive newDrive;
    const bool newIsSSD = driveOf(choice.probe, path, newDrive) && newDrive.ssd;
    if (!silent && choice.bestIsSSD && !choice.bestPath.empty() && !newIsSSD) {
        const std::string text =
            format("检测到%s盘是机械硬盘，会使模拟器卡顿、加载慢。需要换成更流畅的固态硬盘(%s盘)吗？",
                   driveName(choice.probe, path), driveName(choice.probe, choice.bestPath));
        if (choice.prompts.askChoice(text, kSuggestionTitle, kAccept, kDecline))
            choice.apply(choice.bestPath);
        else
            changePathClac(choice, true, path);
        return;
    }
    if (getUsableFreeSpaceMB(choice.probe, path) < kLowSpaceMB) {
        LOGT(kTag, "left 17G");
        const std::string target = choice.bestPath.empty() ? oldFolder : choice.bestPath;
        const std::string text =
            format("该目录磁盘空间不足，会影响安装游戏和下载资源，需要换成空间更大的%s盘吗？",
                   driveName(choice.probe, target));
        if (choice.prompts.askChoice(text, kSuggestionTitle, kAccept, kDecline))
            choice.apply(target);
    }
}

bool checkInstallPath(const IDriveProbe& probe, IPromptSink& prompts, std::string& folder,
                      const std::string& pathErrorText, const std::string& pathErrorTitle,
                      const std::function<void(const std::string& reason)>& reportFailure) {
    const auto first = folder.find_first_not_of(' ');
    folder = first == std::string::npos ? std::string()
                                        : folder.substr(first, folder.find_last_not_of(' ') - first + 1);
    if (!isValidPath(probe, folder)) {
        prompts.showMessage(pathErrorText, pathErrorTitle, "确定");
        reportFailure("path_error");
        return false;
    }
    const std::string player = folder + (folder.back() == '/' ? "" : "/") + "vurezeda";
    if (utility::ufile::exists(player))
        return true;
    if (getFreeSpaceMB(probe, folder) >= kMinimumFreeMB)
        return true;
    prompts.showMessage(
        "该目录可用空间不足4G，模拟器可能运行异常。<n>请清理空间后重试，或者 <c #6666FF>下载云游戏版本<c>",
        "提示", "好的");
    reportFailure("space_notEnough");
    return false;
}

}  // namespace install
