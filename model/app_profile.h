#pragma once
// What the application profile lookups learn about the offer. The configuration thread fills its own
// copy and publishes it once; every other thread reads the published copy (QVDownloaderModel::profile).

#include <string>
#include <vector>

#include "model/app_info.h"

struct AppProfile {
    // Applications to install into the player once it is installed, in order.
    std::vector<AppInfo> apps;
    // The offer's Android package: the file name's until a lookup names another.
    std::string package;
    // The package the player opens.
    std::string runApp;
    // Loading images (landscape, portrait), title and wallpaper the player is prepared with.
    std::string loadingBgH;
    std::string loadingBgV;
    std::string startupTitle;
    std::string desktopWallpaper;
    // Shortcut name and icon, and the icon image shown in the window.
    std::string desktopGameName;
    std::string desktopGameIco;
    std::string desktopGamePng;
    // Background image shown in the window.
    std::string installBg;
    bool cleanModel = false;
    bool adAllowed = false;
    // Name and icon of a mini-game.
    std::string wxGameName;
    std::string wxIcon;
};
