/*
 * Runs the installer on the model's worker thread and carries its outcome back to the UI thread.
 * startInstall keeps the verified package descriptor and marks the run as installing.
 * _threadInstallPlayer runs the installer, applies the post-install steps when it ended or timed
 * out, and posts the outcome. onInstallSuccess and reportInstallTimeout react to later signals
 * through the shared runState and installWaitTimedOut.
 */
#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "config/config_imp.h"
#include "install/launch/player_processes.h"
#include "install/run/installer_run.h"
#include "install/setup/post_install.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "report/upload/failure_reports.h"
#include "utility/ufile.h"

void QVDownloaderModel::startInstall(utility::UniqueFd package) {
    // Held on the model so the descriptor stays open while the worker uses it.
    verifiedPackage = std::move(package);
    runState = RunState::Installing;
    installing = true;
    installerThread.start(
        new MemberFuncRunable<QVDownloaderModel>(this, &QVDownloaderModel::_threadInstallPlayer));
}

void QVDownloaderModel::_threadInstallPlayer() {
    install::InstallerRun run;
    run.openId = openId;
    run.installFolder = installFolder;
    run.packagePath = ConfigImp::instance().getPackageFilePath(installFolder, activeConfig().ver);
    run.packageFd = verifiedPackage.get();
    run.waitMs = installerWaitMs;
    run.cachePathFile = utility::ufile::getAppDataDirWithSlash() + "mrdownloader/cachepath.data";
    // Copied so the failure hook captures its own value rather than the model.
    const std::string machineId = pcid;
    install::InstallerHooks hooks;
    hooks.closePlayers = install::killPlayerProcesses;
    hooks.reportEvent = [](const char* event) { MRReporter::instance().report(event); };
    hooks.reportFailure = [machineId](const std::string& reason) {
        report::reportInstallFailWithLogs(reason, true, machineId);
    };
    const int code = install::runInstaller(run, hooks);
    if (code == install::kInstallerEnded || code == install::kInstallerTimedOut) {
        // Remembered so that a success signalled after the timeout still reports status 1 in
        // onInstallSuccess.
        if (code == install::kInstallerTimedOut)
            installWaitTimedOut = true;
        LOGP("start save config");
        // What the profile lookups have published by now; a later answer no longer changes the player.
        const AppProfile found = profile();
        install::postInstallSteps({installFolder, found.loadingBgH, found.loadingBgV, found.desktopWallpaper,
                                   found.desktopGameIco, found.desktopGameName, found.startupTitle,
                                   found.runApp, found.adAllowed, found.cleanModel});
        postToUi([this, code] {
            // runState is read when the task runs on the UI thread, so a success signalled in
            // between turns a timeout into completion.
            if (install::completionIsFailure(code, runState)) {
                if (installResultCallback)
                    installResultCallback(code);
                return;
            }
            runState = RunState::Finished;
            if (statusCallback)
                statusCallback(1);
        });
        return;
    }
    // Reached only when the installer never started or its wait failed.
    setDeletePackageByExist();
    Runable* task = makeRunable([this, code] {
        if (installResultCallback)
            installResultCallback(code);
    });
    if (TaskDispatcher* dispatcher = TaskDispatcher::instance())
        dispatcher->post(this, task);
    else
        task->release();
}

void QVDownloaderModel::setDeletePackageByExist() {
    LOGP("delete package");
    deletePackage = true;
}

void QVDownloaderModel::onInstallSuccess() {
    runState = RunState::InstallSucceeded;
    if (installWaitTimedOut && statusCallback)
        statusCallback(1);
    // Clearing the saved player path leaves no interrupted folder for the next _calcInstallPath.
    ConfigImp::instance().savePlayerPath("");
}

void QVDownloaderModel::reportInstallTimeout() {
    LOGP("user close %d", static_cast<int>(runState.load()));
    if (runState == RunState::Installing)
        report::reportInstallFailWithLogs("runerror_timeout", false, pcid);
}
