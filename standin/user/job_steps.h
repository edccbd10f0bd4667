#pragma once
// The steps of a run as a user takes them on the real windows, shared by scripts/run.sh, the end-to-end
// tests and the benchmarks. Each step is bounded: a run that hangs fails with a message.

#include <chrono>
#include <string>

#include "standin/user/main_job.h"
#include "standin/user/window_driver.h"

namespace standin {

inline const WindowShape kMainWindow{"mainframe.xml"};
// The exit confirmation, as it shows while the package downloads.
inline const WindowShape kExitBoxWhileDownloading{"downloaderbox.xml", 400, 204};
inline const WindowShape kDownloadErrorBox{"downloaderErrorBox.xml"};

// "" when the step went as it should, else what went wrong.
using StepError = std::string;

// Waits for the main window, then presses Install until the services see the package requested (the
// window takes the press only once it is ready).
StepError pressInstall(MainJob& job, const WindowDriver& driver, std::chrono::milliseconds timeout);

// True once the services got a request whose path contains `path`.
bool requested(MainJob& job, const std::string& path);

// The whole plain run from a started program: Install, then the player running and the program ended.
StepError completeRun(MainJob& job, std::chrono::milliseconds timeout);

}  // namespace standin
