/*
 * Initialises the downloader model at start-up. The offer comes from the executable's own file
 * name and the application to download from the command line; both seed the published profile.
 * Telemetry starts last, with the OpenID and machine ID. _calcInstallPath runs only after the
 * edition type may have been changed from the file name, and the reporter starts once openId and
 * pcid are set.
 */
#include "model/downloader_model.h"

#include <map>

#include "app/startup/command_line.h"
#include "app/startup/file_identity.h"
#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/settings.h"
#include "report/reporter.h"
#include "utility/file_read.h"
#include "utility/text_convert.h"

namespace {

// A missing key gives an empty string, so an absent apkurl is caught by the emptiness test below.
std::string valueOf(const std::map<std::string, std::string>& pairs, const char* key) {
    const auto found = pairs.find(key);
    return found == pairs.end() ? std::string() : found->second;
}

}  // namespace

void QVDownloaderModel::init(const std::string& commandLine) {
    // The file name and the command line are "ANSI" text: in the locale's codeset.
    exeName = exeBaseName(utility::ansiBytesToUtf8(utility::ownExecutablePath()));
    LOGP("QVDownloaderModel::exe filename= %s", exeName.c_str());

    const FileIdentity identity = parseFileIdentity(exeName);
    // Logs the raw candidates rather than the accepted values, so a rejected segment still shows
    // in the log.
    LOGP("type: %s, package:%s, openID:%s gameID %s", identity.typeCandidate.c_str(),
         identity.packageCandidate.c_str(), identity.openIdCandidate.c_str(),
         identity.gameIdCandidate.c_str());
    package = identity.package;
    openId = identity.openId;
    gameId = identity.gameId;
    gameFlag = identity.gameFlag;
    // An unrecognised or missing type segment leaves the configured edition unchanged.
    if (identity.editionType)
        ConfigImp::instance().setEditionType(*identity.editionType);
    LOGP("openid is %s, package is %s", openId.c_str(), package.c_str());
    _calcInstallPath();
    installerWaitMs = config::settings().installerWaitMs;
    trustAnchors = config::settings().trustAnchors;

    // The profile starts from the file name's package and the command line's application; the
    // configuration thread, started later, publishes what its lookups add.
    AppProfile seed;
    seed.package = package;
    const std::map<std::string, std::string> pairs = parseCommandLine(utility::ansiBytesToUtf8(commandLine));
    // The command line's package goes only into the application entry; seed.package always comes
    // from the file name. Pairs without an apkurl add no application.
    if (!pairs.empty()) {
        AppInfo app;
        app.downloadUrl = valueOf(pairs, "apkurl");
        app.name = valueOf(pairs, "name");
        app.packageName = valueOf(pairs, "package");
        LOGP("cmdline is %s, %s, %s", app.name.c_str(), app.packageName.c_str(), app.downloadUrl.c_str());
        if (!app.downloadUrl.empty())
            seed.apps.push_back(std::move(app));
    }
    publishProfile(std::move(seed));

    pcid = config::machineId();
    const config::Settings& settings = config::settings();
    MRReporter::instance().start(
        openId, pcid, {settings.collectionHost, settings.telemetrySalt, settings.telemetryMultiplier});
    // The player version is known only later, so this callback forwards it to the reporter started
    // above.
    playerVersionKnown = [](const std::string& version) { MRReporter::instance().setPlayerVersion(version); };
}
