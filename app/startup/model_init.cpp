#include "model/downloader_model.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "app/startup/command_line.h"
#include "app/startup/file_identity.h"
#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/settings.h"
#include "report/reporter.h"

namespace {

// The file the user started. An AppImage runs from its own mount, so there the published file is the
// one its runtime names in APPIMAGE.
std::string runningExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (size <= 0 || static_cast<size_t>(size) >= sizeof buffer)
        return {};
    const std::string path(buffer, static_cast<size_t>(size));
    const char* appImage = std::getenv("APPIMAGE");
    const char* appDir = std::getenv("APPDIR");
    if (appImage && appDir && appImage[0] == '/' && appDir[0] == '/' &&
        path.rfind(std::string(appDir) + "/", 0) == 0)
        return appImage;
    return path;
}

std::string valueOf(const std::map<std::string, std::string>& pairs, const char* key) {
    const auto found = pairs.find(key);
    return found == pairs.end() ? std::string() : found->second;
}

}  // namespace

void QVDownloaderModel::init(const std::string& commandLine) {
    exeName = exeBaseName(runningExecutablePath());
    LOGP("QVDownloaderModel::exe filename= %s", exeName.c_str());

    const FileIdentity identity = parseFileIdentity(exeName);
    LOGP("type: %s, package:%s, openID:%s gameID %s", identity.typeCandidate.c_str(),
         identity.packageCandidate.c_str(), identity.openIdCandidate.c_str(),
         identity.gameIdCandidate.c_str());
    package = identity.package;
    openId = identity.openId;
    gameId = identity.gameId;
    gameFlag = identity.gameFlag;
    if (identity.editionType)
        ConfigImp::instance().setEditionType(*identity.editionType);
    LOGP("openid is %s, package is %s", openId.c_str(), package.c_str());
    _calcInstallPath();
    installerWaitMs = config::settings().installerWaitMs;

    const std::map<std::string, std::string> pairs = parseCommandLine(commandLine);
    if (!pairs.empty()) {
        AppInfo app;
        app.downloadUrl = valueOf(pairs, "apkurl");
        app.name = valueOf(pairs, "name");
        app.packageName = valueOf(pairs, "package");
        LOGP("cmdline is %s, %s, %s", app.name.c_str(), app.packageName.c_str(), app.downloadUrl.c_str());
        if (!app.downloadUrl.empty())
            appList.push_back(std::move(app));
    }

    pcid = config::machineId();
    const config::Settings& settings = config::settings();
    MRReporter::instance().start(
        openId, pcid, {settings.collectionHost, settings.telemetrySalt, settings.telemetryMultiplier});
    playerVersionKnown = [](const std::string& version) { MRReporter::instance().setPlayerVersion(version); };
}
