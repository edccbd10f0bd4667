#pragma once
// One application to install into the player after it is installed.

#include <string>

struct AppInfo {
    std::string downloadUrl;
    std::string name;
    std::string packageName;
};
