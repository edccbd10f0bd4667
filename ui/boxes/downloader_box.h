#pragma once
// DownloaderBox: the exit confirmation the main window's close request opens. At most one exists; it
// deletes itself when its window is destroyed.

#include <functional>
#include <string>

#include "model/run_state.h"
#include "ui/kit/window.h"

class MRReporter;
class QVDownloaderModel;

struct ExitBoxServices {
    // Where "user_cancel" goes.
    MRReporter* reporter = nullptr;
    // Told to upload the logs at exit when the user quits during the download.
    QVDownloaderModel* model = nullptr;
    // The personalised package address, asked when the browser link is clicked.
    std::function<std::string()> packageUrl;
};

class DownloaderBox : public ui::kit::Window {
  public:
    // Closes an open exit box, then opens a new one over `mainWindow` for run state `runState`. Null when
    // no window can be shown.
    static DownloaderBox* open(ui::kit::Window* mainWindow, RunState runState, ExitBoxServices services);
    // The open exit box, or null.
    static DownloaderBox* current();

    RunState runState() const { return runState_; }

  private:
    DownloaderBox(ui::kit::Window* mainWindow, RunState runState, ExitBoxServices services);
    ~DownloaderBox() override;
    bool onNotify(const ui::kit::Notification& n);
    void applyRunState();
    void quit();
    void stay();

    ui::kit::Window* mainWindow_;
    RunState runState_;
    ExitBoxServices services_;
};
