#pragma once
// DownloaderErrorBox: the download failed; retry, quit, or fetch the package with the browser. At most one
// exists; it hands its answer to the result action when its window is destroyed, then deletes itself.

#include <functional>
#include <string>

#include "ui/kit/window.h"

class DownloaderErrorBox : public ui::kit::Window {
  public:
    using ResultAction = std::function<void(bool retry)>;

    // Opens the box over `owner`; when one is open already it is raised and returned. Null when no window
    // can be shown. `packageUrl` is asked when the browser link is clicked.
    static DownloaderErrorBox* open(ui::kit::Window* owner, std::function<std::string()> packageUrl,
                                    ResultAction result);
    static DownloaderErrorBox* current();

  private:
    DownloaderErrorBox(std::function<std::string()> packageUrl, ResultAction result);
    ~DownloaderErrorBox() override;
    bool onNotify(const ui::kit::Notification& n);
    void quit();

    std::function<std::string()> packageUrl_;
    ResultAction result_;
    bool retry_ = false;
};
