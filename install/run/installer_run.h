#pragma once
// Running the player's installer package: its command line, the cache-path file, the run from the
// verified descriptor with a bounded wait, and what the completion does with the outcome.

#include <functional>
#include <string>
#include <vector>

#include "model/run_state.h"

namespace install {

// Results of install_player.
inline constexpr int kInstallerEnded = 1;
inline constexpr int kInstallerNotStarted = -1;
inline constexpr int kInstallerTimedOut = -2;
inline constexpr int kInstallerWaitFailed = -3;

// The options after the program: -silence, -downloader, -openid=<openId>, -path=<folder>. Each is one
// argument, so nothing in the OpenID or the folder can add another.
std::vector<std::string> installerArguments(const std::string& openId, const std::string& folder);
// The same as the log shows it: "-silence -downloader -openid=X -path=\"folder\"".
std::string installerParamText(const std::string& openId, const std::string& folder);

// Replaces `file` with `packagePath` (no line end) when its folder exists; false when it was not written.
bool writeCachePathFile(const std::string& file, const std::string& packagePath);

// Runs the package open at `packageFd` (argv[0] `packagePath`) and waits up to `waitMs`: kInstallerEnded
// whatever its exit code, or one of the failures above. Failures with a reason go to `reportFailure`.
int install_player(int packageFd, const std::string& packagePath, const std::vector<std::string>& arguments,
                   unsigned waitMs, const std::function<void(const std::string& reason)>& reportFailure);

struct InstallerRun {
    std::string openId;
    std::string installFolder;
    std::string packagePath;
    // The package whose signature was checked; the run never re-opens the path.
    int packageFd = -1;
    unsigned waitMs = 600000;
    // AppData + "mrdownloader/cachepath.data".
    std::string cachePathFile;
};

struct InstallerHooks {
    // Ends the running player processes.
    std::function<void()> closePlayers;
    std::function<void(const char* event)> reportEvent;
    // The install-failure report with logs (background).
    std::function<void(const std::string& reason)> reportFailure;
};

// The installer worker's run up to the installer's end: log, close players, "start_install", the missing
// package report, the cache-path file, install_player. Returns its code.
int runInstaller(const InstallerRun& run, const InstallerHooks& hooks);

// What the completion task does with the code when `runState` is the run's state: true when the install
// failed (the install-result callback gets the code), false when the run is complete (Finished, status 1).
bool completionIsFailure(int code, RunState runState);

}  // namespace install
