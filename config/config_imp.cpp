/*
 * Serves the process-wide configuration from one ConfigImp. Edition tables are indexed by the
 * atomic edition type, URLs are built from the Settings handed over at start-up, and each
 * edition's download folder is kept in an INI file. getPCIDNew computes the machine identifier
 * once and caches it. A newly made identifier is queued so that takePCIDWrite can seal and store
 * it later, on another thread.
 */
#include "config/config_imp.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/log/log.h"
#include "config/settings.h"
#include "utility/ini_file.h"
#include "utility/reg_key.h"
#include "utility/ufile.h"

namespace {

// One edition's names, paths and package location. fromDownloadHost picks the download host over
// the resource host for the package URL.
struct EditionRow {
    const char* name;
    const char* installSubFolder;
    const char* registryKey;
    const char* shortcutName;
    const char* packagePath;
    bool fromDownloadHost;
};

// Mirelo5 shares the Mirelo4 folder and key, Mirelo5(64) the Mirelo64 ones; shortcuts are desktop launchers.
constexpr std::array<EditionRow, 7> kEditions = {{
    {"Mirelo3", "orvelle/Mirelo3/", "Software\\Zanquist2\\vurezeda", "", "/download/release/mrinst3.0.exe",
     false},
    {"Mirelo4", "orvelle/Mirelo4/", "Software\\orvelle\\Mirelo", "Mirelo模拟器.desktop",
     "/download/release/mrinst4.0.exe", false},
    {"Mirelo64", "orvelle/Mirelo64/", "Software\\orvelle\\Mirelo64", "Mirelo模拟器64.desktop",
     "/download/release/mrinst64.exe", false},
    {"Mirelo9", "orvelle/Mirelo9/", "Software\\orvelle\\Mirelo9", "Mirelo模拟器9.desktop",
     "/download/release/mrinst9.0.exe", false},
    {"Mirelo4", "orvelle/Mirelo4/", "Software\\orvelle\\Mirelo", "Mirelo模拟器5.desktop",
     "/download/release/mrinst5.0.exe", false},
    {"Mirelo64", "orvelle/Mirelo64/", "Software\\orvelle\\Mirelo64", "Mirelo模拟器64.desktop",
     "/download/release/mrinst5(64).exe", false},
    {"Mirelo14", "orvelle/Mirelo14/", "Software\\orvelle\\Mirelo14", "Mirelo模拟器14.desktop",
     "/download/orvelle14/mrinst.exe", true},
}};

const EditionRow& editionRow(int32_t type) {
    // Rows follow EditionType order, so types 1 to 6 index their own row; 0 and any value outside
    // that range fall to row 0, Mirelo3. Example: 6 gives the Mirelo14 row.
    return type >= 1 && type <= 6 ? kEditions[static_cast<size_t>(type)] : kEditions[0];
}

const char kPlayerPathSection[] = "playerVersion";
const char kIdentityKey[] = "Software\\mr\\vurezeda";

// Query values come from the published file name; escaping keeps them from adding parameters.
std::string queryEscaped(const std::string& text) {
    // With no reserved characters allowed, "&" and "=" are percent-encoded; FALSE makes UTF-8
    // bytes escaped too.
    gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
    std::string out(escaped);
    g_free(escaped);
    return out;
}

std::string downloadingIniPath() {
    return utility::ufile::getAppDataDirWithSlash() + "downloader/downloading.ini";
}

}  // namespace

ConfigImp& ConfigImp::instance() {
    // The object is never deleted, so it stays usable until the process ends.
    static ConfigImp* const config = new ConfigImp();
    return *config;
}

ConfigImp::ConfigImp(IdentitySources sources) : sources_(std::move(sources)) {}

std::string ConfigImp::getEditionName() const {
    return editionRow(editionType()).name;
}

std::string ConfigImp::getInstallSubFolder() const {
    return editionRow(editionType()).installSubFolder;
}

std::string ConfigImp::getRegistryKey() const {
    return editionRow(editionType()).registryKey;
}

std::string ConfigImp::getShortcutName() const {
    return editionRow(editionType()).shortcutName;
}

std::string ConfigImp::getDefaultPackageUrl() const {
    const EditionRow& row = editionRow(editionType());
    // Only the Mirelo14 row takes the download host. Example: type 1 gives resourceHost +
    // "/download/release/mrinst4.0.exe".
    return (row.fromDownloadHost ? settings_.downloadHost : settings_.resourceHost) + row.packagePath;
}

std::string ConfigImp::getHomepageUrl() const {
    return settings_.homepageHost + "/";
}

std::string ConfigImp::getLanguageFile() const {
    return "language/downloader_" + marketCode_ + ".xml";
}

std::string ConfigImp::getProfileUrl(const std::string& openid, const std::string& packageName) const {
    std::string url = settings_.apiHost + "/mnq/properties?openid=" + queryEscaped(openid);
    if (!packageName.empty())
        url += "&packageName=" + queryEscaped(packageName);
    return url;
}

std::string ConfigImp::getConfigUrl() const {
    return settings_.resourceHost + "/mr/orvelleex";
}

std::string ConfigImp::getCustomGameUrl() const {
    return settings_.serviceHost + "/mnq/custom-game";
}

std::string ConfigImp::getMiniGameUrl() const {
    return settings_.serviceHost + "/mnq/wx-mini-game/info";
}

std::string ConfigImp::getFallbackPackageUrl() const {
    return settings_.resourceHost + "/download/release/mrinst9.0.exe";
}

IdentityCipher ConfigImp::identityCipher() const {
    return {settings_.cipherKey, settings_.cipherIv, settings_.checkPositions};
}

std::string ConfigImp::getPackageFilePath(const std::string& folder, const std::string& version) const {
    std::string path = folder;
    // An empty folder becomes "/", so the file then sits at the root.
    if (path.empty() || path.back() != '/')
        path += '/';
    // The version comes from the remote configuration; it names a file and never a folder.
    std::string name = version;
    // Example: folder "/tmp/dl" and version "1/2" give "/tmp/dl/mrinst_1_2.exe".
    std::replace(name.begin(), name.end(), '/', '_');
    return path + "mrinst_" + name + ".exe";
}

void ConfigImp::savePlayerPath(const std::string& path) const {
    const std::string file = downloadingIniPath();
    // The INI write needs the downloader folder to exist, so it is made first from the path up to
    // its last slash.
    utility::ufile::makeDir(file.substr(0, file.rfind('/')));
    // The key is the edition type in decimal, for example "6", so each edition keeps its own
    // folder; readPlayerPath reads the same key.
    utility::writeIniValue(file, kPlayerPathSection, std::to_string(editionType()), path);
}

std::string ConfigImp::readPlayerPath() const {
    return utility::readIniValue(downloadingIniPath(), kPlayerPathSection, std::to_string(editionType()));
}

std::string ConfigImp::getPCIDNew() {
    // The cache keeps the whole run on one identifier, even if the stored copy changes meanwhile.
    if (!pcid_.empty())
        return pcid_;
    utility::RegKey key;
    const int opened = key.RegRegOpen(utility::RegRoot::CurrentUser, kIdentityKey, utility::kKeyRead);
    std::string sealed;
    if (opened != utility::kRegSuccess) {
        // A missing or unreadable key leaves sealed empty and falls through to the legacy lookup.
        LOGP("read pcmac from  user reg error %d", opened);
    } else {
        key.RegRead("pcidex", sealed);
    }
    // A sealed copy that fails to decode, decipher or check is treated like a missing one.
    if (!sealed.empty() && unsealPcid(sealed, identityCipher(), pcid_))
        return pcid_;

    pcid_ = getPCIDOld();
    // Sealed when stored: the cipher's first use starts the crypto library, which the first frame
    // need not wait for.
    if (isValidPcid(pcid_))
        pcidToStore_ = pcid_;
    return pcid_;
}

std::function<void()> ConfigImp::takePCIDWrite() {
    if (pcidToStore_.empty())
        return {};
    // std::exchange empties the queue, so a second call returns an empty function. The cipher is
    // copied in, so the task does not read the instance when it runs.
    return [pcid = std::exchange(pcidToStore_, {}), cipher = identityCipher()] {
        const std::string sealed = sealPcid(pcid, cipher);
        if (sealed.empty()) {
            // Not stored: the next run makes the identifier again and tries once more.
            LOGT("ConfigImp::takePCIDWrite", "pcid not sealed, not stored");
            return;
        }
        utility::RegKey key;
        // When the key cannot be created nothing is written, and the next run makes and queues the
        // identifier again.
        if (key.RegCreate(utility::RegRoot::CurrentUser, kIdentityKey) == utility::kRegSuccess)
            key.RegWrite("pcidex", sealed);
    };
}

std::string ConfigImp::getPCIDOld() const {
    utility::RegKey key;
    const int opened = key.RegRegOpen(utility::RegRoot::CurrentUser, kIdentityKey, utility::kKeyRead);
    std::string plain;
    if (opened != utility::kRegSuccess) {
        LOGP("read rcmac from  user reg error %d", opened);
    } else if (key.RegRead("pcid", plain) == utility::kRegSuccess && isValidPcid(plain)) {
        return plain;
    }

    std::string id = readIdentityFile();
    if (!id.empty())
        return id;
    // The adapter hash is 32 hex digits, plus a count prefix for several adapters, so it passes
    // the validity check. With no non-zero address it is empty and the GUID is tried.
    id = macDerivedId(sources_.adapters());
    if (id.empty())
        id = sources_.guid();
    // A GUID text with fewer than 30 characters that are not spaces is replaced by the time-seeded
    // digits.
    if (!isValidPcid(id))
        id = timeSeededDigits();
    return id;
}

std::string config::machineId() {
    return ConfigImp::instance().getPCIDNew();
}
