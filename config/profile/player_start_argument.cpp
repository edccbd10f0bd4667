// What the player is told to open when it starts.

#include "base/log/log.h"
#include "config/profile/safe_file_name.h"
#include "model/downloader_model.h"
#include "utility/argument_value.h"
#include "utility/atomic_file.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace {

// The player reads the mini-game's description as UTF-16 (little-endian, no byte-order mark).
std::string utf16leBytes(const std::string& text) {
    std::string bytes;
    for (char16_t unit : utility::utf8ToWide(text)) {
        bytes.push_back(static_cast<char>(unit & 0xff));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace

std::string QVDownloaderModel::makePlayerStartArgument(const std::string& installFolder) const {
    const AppProfile found = profile();
    const std::string& package = found.package;
    if (package.rfind("wx", 0) == 0) {
        const std::string folder = installFolder + "data/";
        const std::string path = folder + config::profile::neutralisedFileName(package) + ".txt";
        if (!utility::ufile::makeDir(folder) ||
            !utility::writeFileAtomically(path,
                                          utf16leBytes(utility::argumentValue(package) + "|" +
                                                       utility::argumentValue(found.wxGameName) + "|" +
                                                       utility::argumentValue(found.wxIcon)),
                                          0644))
            LOGP("write mini-game file failed! %s", path.c_str());
        return "wxappid=" + utility::argumentValue(package);
    }
    // Names from the services cannot add or change a field of the line.
    const std::string packageValue = utility::argumentValue(package);
    if (!gameId.empty())
        return "downloadgameid=" + utility::argumentValue(gameId) + "|package=" + packageValue;
    if (!package.empty())
        return "downloadpackage=" + packageValue + "|package=" + packageValue;
    return {};
}
