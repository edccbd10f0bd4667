#pragma once
// One application to install into the player after it is installed.

#include <string>

struct AppInfo {
    std::string downloadUrl;
    std::string name;
    std::string packageName;
    // Screen resolution the game asks for.
    std::string resolution;
    // Decimal text.
    std::string gameId;
    // Installed through the player's app store rather than from `downloadUrl`.
    bool fromAppStore = false;
    // The download is an XAPK bundle rather than a plain APK.
    bool xapk = false;
};
