/*
 * Starts the player from the install folder, and finds or ends the player programs by image name.
 * Each query takes a fresh map of running processes keyed by image name, so any answer holds only
 * for the moment of the call. startPlayer first tries a direct spawn on systems that pass the
 * version test. It falls back to the shell start when that spawn fails or the system is older.
 */
#include "install/launch/player_processes.h"

#include <cerrno>
#include <map>

#include "base/log/log.h"
#include "install/path/calc_install_path.h"
#include "utility/command_line.h"
#include "utility/process.h"
#include "utility/process_list.h"
#include "utility/process_spawn.h"

namespace install {
namespace {

constexpr char kRunPlayerTag[] = "QVDownloaderModel::runPlayer";
constexpr char kKillMainTag[] = "QVDownloaderModel::killMainExe";
constexpr char kCheckTag[] = "QVDownloaderModel::_threadCheckMainExe";

std::map<std::string, pid_t> processMap() {
    std::map<std::string, pid_t> processes;
    utility::process::getProcessRunningMac(processes);
    return processes;
}

// One argument for the player, whatever blanks or quotes the text holds.
std::string asOneArgument(const std::string& arguments) {
    // Empty text gives no argument at all, rather than an empty quoted one.
    return arguments.empty() ? std::string() : utility::quoteArgument(arguments);
}

}  // namespace

int runUnelevated(const std::string& path, const std::string& arguments) {
    // The command line is only measured against the limit; the spawn gets the path and the
    // arguments separately. Example: a 20-byte path with 1000 bytes of arguments makes 1023 bytes,
    // which is over 1022, so nothing starts.
    const std::string commandLine = "\"" + path + "\" " + arguments;
    if (commandLine.size() > kMaxUnelevatedCommandLine) {
        errno = E2BIG;
        return -1;
    }
    // This process already runs as the user (start-up dropped root), so the player simply inherits that.
    utility::process::SpawnRequest request;
    request.path = path;
    // The whole text becomes one argument, blanks included.
    if (!arguments.empty())
        request.arguments.push_back(arguments);
    request.show = true;
    return utility::process::spawnProcess(request) ? 0 : -1;
}

void startPlayer(const std::string& installFolder, const std::string& arguments, bool modernSystem) {
    const std::string player = joinPath(installFolder, kPlayerImage);
    if (modernSystem) {
        LOGT(kRunPlayerTag, "runPlayer no amdin %s", arguments.c_str());
        // On success it returns; on failure the errno set by runUnelevated is logged and the shell
        // start follows.
        if (runUnelevated(player, arguments) == 0)
            return;
        LOGT(kRunPlayerTag, "runPlayer no amdin error %d", errno);
    }
    startPlayerHidden(installFolder, arguments);
}

void startPlayerHidden(const std::string& installFolder, const std::string& arguments) {
    // asOneArgument quotes the text so that the shell start passes it on as one argument.
    utility::process::shell(joinPath(installFolder, kPlayerImage), asOneArgument(arguments), true, false);
}

void killMainExe() {
    // One process list serves both tests; each image is ended on its own when present.
    const auto processes = processMap();
    if (processes.count(kPlayerImage)) {
        LOGT(kKillMainTag, "vurezeda.exe running");
        utility::process::killProcessTree(kPlayerImage);
    }
    if (processes.count(kMultiPlayerExImage)) {
        LOGT(kKillMainTag, "qvmultiplayerex.exe running");
        utility::process::killProcessTree(kMultiPlayerExImage);
    }
}

void killPlayerProcesses() {
    const auto processes = processMap();
    // Every image is checked against the one list taken before any kill.
    for (const char* image : {kPlayerImage, kMultiPlayerImage, kMultiPlayerExImage, kBugReportImage})
        if (processes.count(image))
            utility::process::killProcessTree(image);
}

bool playerRunning() {
    const auto processes = processMap();
    bool running = false;
    // Both images are looked up so that each running one is logged, even once the first has
    // settled the answer.
    if (processes.count(kPlayerImage)) {
        LOGT(kCheckTag, "vurezeda.exe running");
        running = true;
    }
    if (processes.count(kMultiPlayerExImage)) {
        LOGT(kCheckTag, "qvmultiplayerex.exe running");
        running = true;
    }
    return running;
}

}  // namespace install
