/*
 * Builds the argument lines the player is started with for a game of the profile, one per route:
 * through the player's app store, by game id or by package name. Every AppInfo value goes through
 * argumentValue before it is placed between the "|" and ";" fields.
 */
#include "ui/mainframe/player_arguments.h"

namespace mainframe {

using utility::argumentValue;

std::string appStoreArgument(const AppInfo& app) {
    // The package is prepared once because it appears in both the "|" part and the ";S." part of
    // the line.
    const std::string package = argumentValue(app.packageName);
    return "apk=|show=true|package=" + package + "|downloadapkurl=" + argumentValue(app.downloadUrl) +
           ";S.package=" + package + ";S.appname=" + argumentValue(app.name) + ";S.appicon=;S.appsize=96";
}

std::string gameIdArgument(const AppInfo& app) {
    return "apk=|show=true|package=" + argumentValue(app.packageName) +
           "|downloadgameid=" + argumentValue(app.gameId);
}

std::string packageArgument(const AppInfo& app) {
    const std::string package = argumentValue(app.packageName);
    return "apk=|show=true|package=" + package + "|downloadpackage=" + package;
}

}  // namespace mainframe
