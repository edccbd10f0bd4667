#pragma once
// Deployment settings: compiled-in defaults, overridden by "settings.ini" beside the executable or by the
// file that MIRELO_SETTINGS names.

#include <array>
#include <string>
#include <vector>

namespace config {

struct Settings {
    // Host roles: scheme and host (and port), no trailing "/".
    std::string resourceHost;
    std::string downloadHost;
    std::string apiHost;
    std::string serviceHost;
    std::string collectionHost;
    std::string homepageHost;

    std::string helpUrl;
    std::string customerServiceUrl;

    // The local override of the remote player configuration.
    std::string overrideFilePath = "/etc/orvelleex";

    // The device whose presence shows that the processor may virtualise.
    std::string kvmDevice = "/dev/kvm";

    // PEM files of the publishers whose package signatures are accepted.
    std::vector<std::string> trustAnchors;

    // Shared with the collection service: 19 ASCII characters and the batch-size multiplier.
    std::string telemetrySalt;
    long long telemetryMultiplier = 0;

    // The identity value cipher: 16 key bytes (the 15-character key text and its terminator) and the
    // 16-digit initialisation vector.
    std::string cipherKey;
    std::string cipherIv;

    // Zero-based positions of the sealed identifier's three check characters (all below 30).
    std::array<int, 3> checkPositions{};

    // How long the player's installer may run before the downloader stops waiting for it.
    unsigned installerWaitMs = 600000;
};

// The settings in force; loaded on first use.
const Settings& settings();

// Loads the defaults, then `path` when not empty, else MIRELO_SETTINGS, else "settings.ini" beside the
// executable; replaces the settings in force. Unknown keys, malformed lines and bad hosts are logged and
// ignored. Start-up calls it once the log is set up and before any worker thread starts, since readers
// hold references to the settings in force.
//
// The file: [hosts] resource, download, api, service, collection, homepage ("http[s]://host[:port]");
// [urls] help, customerService; [files] override, kvmDevice (absolute paths), trustAnchors (":"-separated,
// relative to the file's folder); [telemetry] salt, multiplier; [identity] cipherKey, cipherIv,
// checkPositions ("a,b,c"); [install] installerWaitMs (1 ms to 24 hours).
void loadSettings(const std::string& path = {});

}  // namespace config
