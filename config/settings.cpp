/*
 * Builds the process-wide Settings. readSettings starts from compiled-in defaults and picks one
 * file: the given path, else MIRELO_SETTINGS, else settings.ini beside the executable. applyFile
 * matches each key of that file against the entries table, ignoring ASCII case, and each Apply
 * function checks and stores one value. An unknown or refused value is logged and the earlier
 * value stays. Store keeps the result behind a once_flag: settings() loads on first call, while
 * loadSettings replaces the value and spends the flag, so a later settings() keeps what it loaded.
 */
#include "config/settings.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "base/log/log.h"
#include "config/settings_values.h"
#include "utility/ascii_case.h"
#include "utility/ini_file.h"
#include "utility/ufile.h"

namespace config {
namespace {

// Fields not set here keep their in-class initialisers from settings.h.
Settings defaults() {
    Settings s;
    s.resourceHost = "https://res.mirelo.example";
    s.downloadHost = "https://dl.mirelo.example";
    s.apiHost = "https://api.mirelo.example";
    s.serviceHost = "https://service.mirelo.example";
    s.collectionHost = "https://collect.mirelo.example";
    // The homepage's rule is plain http; a settings file may still say https.
    s.homepageHost = "http://www.mirelo.example";
    s.helpUrl = "https://help.mirelo.example/install-error.html";
    s.customerServiceUrl = "https://chat.mirelo.example/";
    s.telemetrySalt = "Qv7mLr2xT9dWp4kZs8n";
    s.telemetryMultiplier = 7919;
    // Stored identifiers must stay readable: key, vector and positions never change once released.
    s.cipherKey = std::string("korvamu19740825", 16);
    s.cipherIv = "3807215946102857";
    s.checkPositions = {3, 17, 26};
    return s;
}

// Parses one value into the settings; false leaves them untouched.
using Apply = std::function<bool(Settings&, const std::string& value, const std::string& folder)>;

// Section and key are matched against the file ignoring ASCII case; apply receives the value text
// and the settings file's folder.
struct Entry {
    const char* section;
    const char* key;
    Apply apply;
};

Apply host(std::string Settings::*field) {
    return [field](Settings& s, const std::string& value, const std::string&) {
        std::string text = value;
        if (!text.empty() && text.back() == '/')
            text.pop_back();
        if (!isHttpHost(text))
            return false;
        s.*field = text;
        return true;
    };
}

// URLs are stored exactly as given, with no slash trimming.
Apply url(std::string Settings::*field) {
    return [field](Settings& s, const std::string& value, const std::string&) {
        if (!isHttpUrl(value))
            return false;
        s.*field = value;
        return true;
    };
}

// Only the leading '/' is checked: "" and "etc/x" are refused, while "/etc/x" is accepted.
Apply absolutePath(std::string Settings::*field) {
    return [field](Settings& s, const std::string& value, const std::string&) {
        if (value.empty() || value.front() != '/')
            return false;
        s.*field = value;
        return true;
    };
}

// Never refuses; the parsed list replaces the whole default list rather than adding to it.
bool applyTrustAnchors(Settings& s, const std::string& value, const std::string& folder) {
    s.trustAnchors = splitPathList(value, folder);
    return true;
}

// The length is exact: 18 or 20 characters are refused just like non-printable ones.
bool applySalt(Settings& s, const std::string& value, const std::string&) {
    if (value.size() != 19 || !isPrintableAscii(value))
        return false;
    s.telemetrySalt = value;
    return true;
}

// Zero and negative numbers are refused, as is text that does not parse.
bool applyMultiplier(Settings& s, const std::string& value, const std::string&) {
    long long number = 0;
    if (!parseInteger(value, number) || number <= 0)
        return false;
    s.telemetryMultiplier = number;
    return true;
}

// Accepts 1 to 16 printable characters and pads with NUL bytes to exactly 16: "abc" is stored as
// those 3 bytes plus 13 NULs.
bool applyCipherKey(Settings& s, const std::string& value, const std::string&) {
    if (value.empty() || value.size() > 16 || !isPrintableAscii(value))
        return false;
    s.cipherKey = value;
    s.cipherKey.resize(16, '\0');
    return true;
}

bool applyCipherIv(Settings& s, const std::string& value, const std::string&) {
    if (value.size() != 16)
        return false;
    for (char c : value) {
        // Cast to unsigned char so a byte above 0x7f is not passed to isdigit as a negative value.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    s.cipherIv = value;
    return true;
}

bool applyCheckPositions(Settings& s, const std::string& value, const std::string&) {
    std::array<int, 3> positions{};
    if (!parsePositions(value, positions))
        return false;
    s.checkPositions = positions;
    return true;
}

bool applyInstallerWait(Settings& s, const std::string& value, const std::string&) {
    long long ms = 0;
    // The accepted range is 1 to 86,400,000 ms, which fits in unsigned, so the cast below cannot
    // truncate.
    if (!parseInteger(value, ms) || ms <= 0 || ms > 24ll * 3600 * 1000)
        return false;
    s.installerWaitMs = static_cast<unsigned>(ms);
    return true;
}

const std::vector<Entry>& entries() {
    // A function-local static, so the table is built once, and safely even when first used from
    // two threads.
    static const std::vector<Entry> table = {
        {"hosts", "resource", host(&Settings::resourceHost)},
        {"hosts", "download", host(&Settings::downloadHost)},
        {"hosts", "api", host(&Settings::apiHost)},
        {"hosts", "service", host(&Settings::serviceHost)},
        {"hosts", "collection", host(&Settings::collectionHost)},
        {"hosts", "homepage", host(&Settings::homepageHost)},
        {"urls", "help", url(&Settings::helpUrl)},
        {"urls", "customerService", url(&Settings::customerServiceUrl)},
        {"files", "override", absolutePath(&Settings::overrideFilePath)},
        {"files", "kvmDevice", absolutePath(&Settings::kvmDevice)},
        {"files", "trustAnchors", applyTrustAnchors},
        {"telemetry", "salt", applySalt},
        {"telemetry", "multiplier", applyMultiplier},
        {"identity", "cipherKey", applyCipherKey},
        {"identity", "cipherIv", applyCipherIv},
        {"identity", "checkPositions", applyCheckPositions},
        {"install", "installerWaitMs", applyInstallerWait},
    };
    return table;
}

const Entry* findEntry(const std::string& section, const std::string& key) {
    // Linear search; the first matching entry wins and nullptr means the key is unknown.
    for (const Entry& entry : entries()) {
        if (utility::asciiEqualsIgnoreCase(entry.section, section) &&
            utility::asciiEqualsIgnoreCase(entry.key, key)) {
            return &entry;
        }
    }
    return nullptr;
}

// The file someone named (the caller, else MIRELO_SETTINGS); empty when nobody did.
std::string namedSettingsFile(const std::string& path) {
    if (!path.empty())
        return path;
    const char* named = std::getenv("MIRELO_SETTINGS");
    // An unset variable yields "", which sends readSettings to the file beside the executable.
    return named ? named : "";
}

void applyFile(Settings& s, const std::string& path) {
    utility::IniFile file;
    // Root's files too: an administrator may have put the settings beside a program installed for all.
    if (!file.load(path, utility::FileOwners::kRunningUserOrRoot)) {
        LOGP("settings file %s cannot be read, defaults stay.", path.c_str());
        return;
    }
    const std::string text = file.text();
    // Malformed lines are only logged; the remaining valid lines are still applied.
    for (int line : malformedLines(text)) {
        LOGP("settings file %s line %d is malformed, ignored.", path.c_str(), line);
    }
    // Keeps the trailing slash: "/opt/app/settings.ini" gives "/opt/app/". Without any '/', npos +
    // 1 wraps to 0 and the folder is "".
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    for (const std::string& section : file.sections()) {
        for (const auto& [key, value] : file.values(section)) {
            const Entry* entry = findEntry(section, key);
            if (!entry) {
                LOGP("unknown setting [%s] %s in %s, ignored.", section.c_str(), key.c_str(), path.c_str());
            } else if (!entry->apply(s, value, folder)) {
                LOGP("bad value of setting [%s] %s in %s, default stays.", section.c_str(), key.c_str(),
                     path.c_str());
            }
        }
    }
}

Settings readSettings(const std::string& path) {
    Settings s = defaults();
    const std::string named = namedSettingsFile(path);
    // Once a file is named, settings.ini beside the executable is never consulted, even when the
    // named file is missing.
    if (!named.empty()) {
        if (utility::ufile::exists(named)) {
            applyFile(s, named);
        } else {
            LOGP("settings file %s not found, defaults stay.", named.c_str());
        }
        return s;
    }
    // The file beside the executable is optional.
    const std::string exeDir = utility::ufile::getExeDir();
    if (!exeDir.empty() && utility::ufile::exists(exeDir + "settings.ini"))
        applyFile(s, exeDir + "settings.ini");
    return s;
}

struct Store {
    std::once_flag loaded;
    Settings value;
};

Store& store() {
    // Allocated once and never deleted, so references returned by settings() stay valid while
    // other statics are destroyed at exit.
    static Store* const instance = new Store();
    return *instance;
}

}  // namespace

const Settings& settings() {
    Store& s = store();
    // Concurrent first callers wait until the single load has finished, then all see the same
    // value.
    std::call_once(s.loaded, [&s] { s.value = readSettings({}); });
    return s.value;
}

void loadSettings(const std::string& path) {
    // The file is read before the store is touched, so the store changes only by the assignment
    // below.
    Settings fresh = readSettings(path);
    Store& s = store();
    // Spends the flag with a no-op, so a later settings() keeps these values instead of reading
    // the files again over them.
    std::call_once(s.loaded, [] {});
    s.value = std::move(fresh);
}

}  // namespace config
