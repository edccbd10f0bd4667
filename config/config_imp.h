#pragma once
// The process-wide configuration: the selected edition, the tables keyed by edition and market, the
// record of an unfinished download's folder and the cached machine identifier.

#include <atomic>
#include <functional>
#include <string>

#include "config/edition.h"
#include "config/machine_identity.h"
#include "config/settings.h"

class ConfigImp {
  public:
    // The single instance, created on first use and kept until exit.
    static ConfigImp& instance();

    explicit ConfigImp(IdentitySources sources = {});

    // The hosts the URLs below are made of; start-up hands over the settings in force, once.
    void useSettings(const config::Settings& settings) { settings_ = settings; }

    // Set by start-up from the file name; later only switched to Mirelo5. Any value outside 1-6 reads the
    // tables as Mirelo3.
    void setEditionType(int32_t type) { editionType_.store(type, std::memory_order_relaxed); }
    int32_t editionType() const { return editionType_.load(std::memory_order_relaxed); }
    const std::string& marketCode() const { return marketCode_; }

    std::string getEditionName() const;
    // Relative to the install root, ending with "/".
    std::string getInstallSubFolder() const;
    // Key path under HKEY_CURRENT_USER holding "InstallDir".
    std::string getRegistryKey() const;
    // Launcher file name on the desktop; empty for Mirelo3, which has none.
    std::string getShortcutName() const;
    std::string getDefaultPackageUrl() const;

    std::string getProductWord() const { return "Mirelo"; }
    std::string getHomepageUrl() const;
    // A path inside the skin archive.
    std::string getLanguageFile() const;
    std::string getProfileUrl(const std::string& openid, const std::string& packageName) const;
    std::string getConfigUrl() const;
    // The profile services of a game id and of a mini-game.
    std::string getCustomGameUrl() const;
    std::string getMiniGameUrl() const;
    // The package offered for a manual download when the configuration names none.
    std::string getFallbackPackageUrl() const;
    // The local override of the remote player configuration.
    const std::string& overrideFilePath() const { return settings_.overrideFilePath; }
    // The host the built-in packages of the Windows 7 branch come from.
    const std::string& downloadHost() const { return settings_.downloadHost; }
    IdentityCipher identityCipher() const;
    // `folder` + "/" when missing + "mrinst_" + `version` + ".exe".
    std::string getPackageFilePath(const std::string& folder, const std::string& version) const;

    // The install folder of an unfinished download of the current edition, kept in "downloading.ini".
    void savePlayerPath(const std::string& path) const;
    std::string readPlayerPath() const;

    // The machine identifier: the sealed registry copy when it holds, else a new one that takePCIDWrite
    // seals and stores. Computed once, then served from the cache.
    std::string getPCIDNew();
    // The storing of the sealed copy a new identifier waits for, handed over to run on any thread (so
    // that start-up can keep its synced writes off the way to the first frame); empty when none waits.
    // Whoever takes it runs it before the process ends.
    std::function<void()> takePCIDWrite();
    // The legacy lookup: plain registry copy, identity file, adapters, GUID, random digits.
    std::string getPCIDOld() const;

  private:
    std::atomic<int32_t> editionType_{kInitialEditionType};
    const std::string marketCode_ = "cn";
    std::string pcid_;
    std::string pcidToStore_;
    IdentitySources sources_;
    config::Settings settings_;
};

namespace config {

// The machine identifier for start-up, which keeps it as the run's `pcid` and hands it to the reporter.
std::string machineId();

}  // namespace config
