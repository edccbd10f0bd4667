#pragma once
// What the controller and the main window take from the deployment settings, made once at start.

#include <string>

#include "app/controller/hardware_query.h"
#include "config/settings.h"
#include "ui/mainframe/main_frame.h"

namespace controller {

struct ControllerSettings {
    MainFrameSettings mainFrame;
    // The installation help page the installer-error box opens.
    std::string helpUrl;
    HardwareSources hardware;
};

// `homepageUrl` is the edition tables' homepage (ConfigImp::getHomepageUrl).
ControllerSettings controllerSettingsFrom(const config::Settings& settings, const std::string& homepageUrl);

}  // namespace controller
