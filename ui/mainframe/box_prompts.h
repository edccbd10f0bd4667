#pragma once
// The install-folder rules' prompts shown as the program's message boxes over the main window. A choice
// waits for its answer in a nested main loop, since the rules need it before they go on.

#include <functional>

#include "install/path/prompt_sink.h"
#include "ui/boxes/box_catalogue.h"

namespace mainframe {

class BoxPrompts : public install::IPromptSink {
  public:
    // `overlay` dims the owner behind the folder check's boxes; `cloudLink` is the low-space box's link.
    BoxPrompts(ui::kit::Window* owner, msg::Overlay overlay, msg::Action cloudLink)
        : owner_(owner), overlay_(std::move(overlay)), cloudLink_(std::move(cloudLink)) {}

    void showPathError() override;
    void showLowSpace() override;
    void showSystemFolder() override;
    // False when the box could not be shown or was closed without accepting.
    bool askSsd(const std::string& newDrive, const std::string& bestDrive) override;
    bool askMoreSpace(const std::string& targetDrive) override;

  private:
    ui::kit::Window* owner_;
    msg::Overlay overlay_;
    msg::Action cloudLink_;
};

}  // namespace mainframe
