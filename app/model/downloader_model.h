#pragma once
// The one model object of a run. Each subsystem keeps its fields in its own group below and its
// methods in its own folder.

#include <string>
#include <vector>

#include "app/model/app_info.h"

class QVDownloaderModel {
  public:
    // The process-wide model, kept until exit.
    static QVDownloaderModel& instance();

    QVDownloaderModel() = default;
    QVDownloaderModel(const QVDownloaderModel&) = delete;
    QVDownloaderModel& operator=(const QVDownloaderModel&) = delete;

    // --- Start-up (app/model) ---

    // Reads the run's identity from the executable's file name and `commandLine` (the arguments joined
    // by blanks) and sets the configuration's edition. Malformed input leaves fields empty.
    void init(const std::string& commandLine);

    // True when another copy holds the single-instance lock (it has been asked to come to the front);
    // false when this process is the first and now holds the lock in `instanceMutex`.
    bool popupExistPwnd();

    // Base name of the running executable (no folder, no published suffix).
    std::string exeName;
    // Android package, OpenID and game id of the offer; game flag "1" or "2".
    std::string package;
    std::string openId;
    std::string gameId;
    std::string gameFlag;
    // The single-instance lock file, held (flock) for the life of the process; -1 when not held.
    int instanceMutex = -1;

    // --- Application profile ---

    // Applications to install into the player once it is installed, in order.
    std::vector<AppInfo> appList;
};
