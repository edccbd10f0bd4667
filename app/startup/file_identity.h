#pragma once
// The offer a published copy carries in its own file name:
//   <type>_<package>_<openId>[_<gameId>[_<gameFlag>]]_<free suffix>
// e.g. "mirelo9_com.example.game_10086_2233_1_x.run".

#include <optional>
#include <string>

#include "config/edition.h"

struct FileIdentity {
    // The segments taken by position, before the acceptance rules; empty where the name has none.
    std::string typeCandidate;
    std::string packageCandidate;
    std::string openIdCandidate;
    std::string gameIdCandidate;

    // The edition type the type segment names; none leaves the configured edition as it is.
    std::optional<EditionType> editionType;
    // Accepted values; a candidate that breaks its rule leaves its field empty.
    std::string package;
    std::string openId;
    std::string gameId;
    std::string gameFlag;
};

// The base name of the executable at `path`: its last component without one final ".run", ".exe",
// ".bin", ".sh" or ".AppImage" (any letter case); other dots stay, since package names hold dots.
// Bytes that are not UTF-8 become U+FFFD.
std::string exeBaseName(const std::string& path);

// Reads the offer from a base name. With edition "mirelo9" and no acceptable OpenID the OpenID is
// "999".
FileIdentity parseFileIdentity(const std::string& baseName);
