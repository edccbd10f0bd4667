/*
 * Starts the installer from its verified descriptor and classifies how it ended. runInstaller
 * fixes the order: log the parameters, close running players, report start_install, report a
 * missing package path, rewrite the cache-path file, then install_player spawns and waits.
 * completionIsFailure later turns the code and the run state into the completion's outcome.
 */
#include "install/run/installer_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/log/log.h"
#include "utility/atomic_file.h"
#include "utility/process_spawn.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace install {
namespace {

constexpr char kInstallPlayerTag[] = "install_player";
constexpr char kThreadInstallTag[] = "QVDownloaderModel::_threadInstallPlayer";

}  // namespace

std::vector<std::string> installerArguments(const std::string& openId, const std::string& folder) {
    return {"-silence", "-downloader", "-openid=" + openId, "-path=" + folder};
}

std::string installerParamText(const std::string& openId, const std::string& folder) {
    return "-silence -downloader -openid=" + openId + " -path=\"" + folder + "\"";
}

bool writeCachePathFile(const std::string& file, const std::string& packagePath) {
    // The old file is removed first, so a failed write leaves no stale path behind.
    utility::ufile::removeFile(file);
    // The folder keeps its final "/". For a name with no "/", rfind gives npos, npos + 1 wraps to
    // 0 and the folder is empty, so nothing is written.
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    if (folder.empty() || !utility::ufile::exists(folder))
        return false;
    return utility::writeFileAtomically(file, utility::utf8ToAnsi(packagePath), 0644);
}

int install_player(int packageFd, const std::string& packagePath, const std::vector<std::string>& arguments,
                   unsigned waitMs, const std::function<void(const std::string& reason)>& reportFailure) {
    utility::process::SpawnRequest request;
    request.executableFd = packageFd;
    request.path = packagePath;
    request.arguments = arguments;
    request.show = true;
    utility::process::ProcessHandle process = utility::process::spawnProcess(request);
    if (!process) {
        // errno is read right after the failed spawn, before logging can change it.
        const std::string reason = "runerror_" + std::to_string(errno);
        reportFailure(reason);
        LOGT(kInstallPlayerTag, "install player error : %s", reason.c_str());
        return kInstallerNotStarted;
    }
    LOGT(kInstallPlayerTag, "install player wait");
    int exitCode = -1;
    switch (process.wait(waitMs, exitCode)) {
        case utility::process::ProcessHandle::Wait::Ended:
            LOGT(kInstallPlayerTag, "install player complete");
            return kInstallerEnded;
        case utility::process::ProcessHandle::Wait::TimedOut:
            LOGT(kInstallPlayerTag, "install player timeout");
            return kInstallerTimedOut;
        // Falls out of the switch into the generic failure report; a timeout is not reported here.
        case utility::process::ProcessHandle::Wait::Failed:
            break;
    }
    reportFailure("runerror_unknow1");
    LOGT(kInstallPlayerTag, "install player failed");
    return kInstallerWaitFailed;
}

int runInstaller(const InstallerRun& run, const InstallerHooks& hooks) {
    LOGT(kThreadInstallTag, "install player param: %s",
         installerParamText(run.openId, run.installFolder).c_str());
    hooks.closePlayers();
    hooks.reportEvent("start_install");
    // Only reported: the run goes on, since it executes the descriptor and the path serves only as
    // argv[0].
    if (!utility::ufile::exists(run.packagePath))
        hooks.reportFailure("no_path");
    writeCachePathFile(run.cachePathFile, run.packagePath);
    return install_player(run.packageFd, run.packagePath, installerArguments(run.openId, run.installFolder),
                          run.waitMs, hooks.reportFailure);
}

bool completionIsFailure(int code, RunState runState) {
    // Only a timeout can fail, and only while success has not been signalled: -2 with Installing
    // is a failure, but -2 with InstallSucceeded, or 1 with any state, is not.
    return code == kInstallerTimedOut && runState != RunState::InstallSucceeded;
}

}  // namespace install
