#pragma once
// Preparing the freshly installed player for the game it was issued for: launch images, wallpaper, game
// icon (a PNG is converted to ICO), the player's "data.ini" and the auto-start value.

#include <string>

namespace install {

// The profile fields the steps use (filled by the configuration and profile lookups).
struct PlayerPreparation {
    std::string installFolder;
    std::string loadingBgH;
    std::string loadingBgV;
    std::string desktopWallpaper;
    std::string desktopGameIco;
    std::string desktopGameName;
    std::string startupTitle;
    std::string runApp;
    bool adAllowed = false;
    bool cleanModel = false;
};

// The player's data folder ("data/") and its files.
std::string dataFolder(const std::string& installFolder);
std::string settingsFile(const std::string& installFolder);
// The game icon: data folder + the made-safe game name + ".ico"; empty for an empty name.
std::string gameIconPath(const std::string& installFolder, const std::string& gameName);

// The platform HTTP downloader, then the libcurl one; false when both fail.
bool downloadWithFallback(const std::string& url, const std::string& path);

// Decodes the image at `pngPath` and writes it as an ICO file at `icoPath` (scaled down to 256 pixels at
// most, as the format allows).
bool convertToIco(const std::string& pngPath, const std::string& icoPath);

// The steps, in order; failures are logged and the steps go on.
void postInstallSteps(const PlayerPreparation& preparation);

}  // namespace install
