#include "ui/mainframe/player_arguments.h"

namespace mainframe {

std::string argumentValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '|' && c != ';' && byte >= 0x20 && byte != 0x7f)
            out += c;
    }
    return out;
}

std::string appStoreArgument(const AppInfo& app) {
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
