#pragma once
// The steps of a run as a user takes them on the real windows, shared by scripts/run.sh, the end-to-end
// tests and the benchmarks. Each step is bounded: a run that hangs fails with a message.

#include <chrono>
#include <string>

#include "standin/user/main_job.h"
#include "standin/user/run_windows.h"
#include "standin/user/window_driver.h"

namespace standin {

inline const WindowShape kMainWindow{"mainframe.xml"};
// The exit confirmation, as it shows while the package downloads.
inline const WindowShape kExitBoxWhileDownloading{"downloaderbox.xml", 400, 204};
inline const WindowShape kDownloadErrorBox{"downloaderErrorBox.xml"};

// What the program logs once its Install button shows (before that, a click on its place is lost).
inline constexpr const char* kInstallShownLog = "install button shown";
// What the program logs once the package's signature held.
inline constexpr const char* kSignatureOkLog = "package signature ok, ";
// How soon after one press on Install the package must be asked for: the program may wait a little for
// its configuration, never more.
inline constexpr std::chrono::seconds kInstallToRequest{20};

// "" when the step went as it should, else what went wrong.
using StepError = std::string;

// The program's windows on the X display, worked by pointer clicks.
class ScreenRunWindows : public RunWindows {
  public:
    explicit ScreenRunWindows(const WindowDriver& driver) : driver_(driver) {}
    bool mainWindowShown() const override;
    bool pressInstall() const override;
    std::string shownBox() const override;

  private:
    const WindowDriver& driver_;
};

// Waits for the main window with its Install button shown, presses Install once and waits until the
// services see the package requested.
StepError pressInstall(MainJob& job, const RunWindows& windows, std::chrono::milliseconds timeout);
StepError pressInstall(MainJob& job, const WindowDriver& driver, std::chrono::milliseconds timeout);

// Waits, after a press on Install, until the services see the package requested, at most
// kInstallToRequest (and `timeout`).
StepError awaitPackageRequest(MainJob& job, std::chrono::milliseconds timeout);

// True once the services got a request whose path contains `path`.
bool requested(MainJob& job, const std::string& path);

// Once Install was pressed: the player running and the program ended with status 0, with no box shown on
// the way, the package served whole and its signature checked. Fails as soon as a box shows.
StepError finishRun(MainJob& job, const RunWindows& windows, std::chrono::milliseconds timeout);
StepError finishRun(MainJob& job, const WindowDriver& driver, std::chrono::milliseconds timeout);

// The whole plain run of the program started last, worked through `windows`: pressInstall, then finishRun.
StepError completeRun(MainJob& job, const RunWindows& windows, std::chrono::milliseconds timeout);
// The same on the X display, starting the program.
StepError completeRun(MainJob& job, std::chrono::milliseconds timeout);

}  // namespace standin
