/*
 * Turns the executable's path into a base name and reads the offer from it. exeBaseName drops the
 * directory and one published suffix. parseFileIdentity then splits the rest at underscores, takes
 * candidates by position, and keeps each one only if it passes its rule. The raw candidates are
 * kept alongside the accepted values.
 */
#include "app/startup/file_identity.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/startup/identity_text.h"
#include "config/edition.h"
#include "utility/ufile.h"

namespace {

constexpr std::array<const char*, 5> kPublishedSuffixes = {".run", ".exe", ".bin", ".sh", ".appimage"};

constexpr char kMirelo9DefaultOpenId[] = "999";
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

bool allDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares against a lowered copy, so ".AppImage" and ".RUN" both match, but cuts the original, so
// the remaining letters keep their case. Only the first matching suffix in the array is removed:
// "game.sh.run" becomes "game.sh".
std::string stripPublishedSuffix(std::string name) {
    const std::string lower = asciiLower(name);
    for (const std::string suffix : kPublishedSuffixes) {
        if (lower.size() >= suffix.size() &&
            lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name.resize(name.size() - suffix.size());
            break;
        }
    }
    return name;
}

}  // namespace

std::string exeBaseName(const std::string& path) {
    // A path without '/' yields an empty name, which splits into no segments and so gives an empty
    // identity with no edition.
    if (path.find('/') == std::string::npos)
        return {};
    const std::string name = utility::ufile::getBaseName(path, true);
    return validUtf8(stripPublishedSuffix(name));
}

FileIdentity parseFileIdentity(const std::string& baseName) {
    FileIdentity identity;
    const std::vector<std::string> segments = splitText(validUtf8(baseName), "_");
    // The last segment is a free suffix and never read.
    if (segments.size() >= 4) {
        identity.typeCandidate = segments[0];
        identity.packageCandidate = segments[1];
        identity.openIdCandidate = segments[2];
    }
    if (segments.size() >= 5)
        identity.gameIdCandidate = segments[3];
    const std::string gameFlagCandidate = segments.size() >= 6 ? segments[4] : std::string();

    // An OpenID needs at least three characters, all ASCII digits: "10086" passes, while "42" and
    // "1a3" do not.
    if (identity.openIdCandidate.size() > 2 && allDigits(identity.openIdCandidate))
        identity.openId = identity.openIdCandidate;
    // Bytes that were not UTF-8, and control characters, never make a package name.
    if (utf16Length(identity.packageCandidate) > 3 &&
        identity.packageCandidate.find(kReplacementCharacter) == std::string::npos &&
        !hasControlCharacter(identity.packageCandidate))
        identity.package = identity.packageCandidate;
    if (!identity.gameIdCandidate.empty() && allDigits(identity.gameIdCandidate))
        identity.gameId = identity.gameIdCandidate;
    if (gameFlagCandidate == "1" || gameFlagCandidate == "2")
        identity.gameFlag = gameFlagCandidate;
    // The type is looked up only when all four positional segments exist; otherwise editionType
    // stays empty and the configured edition is kept.
    if (segments.size() >= 4)
        identity.editionType = editionFromToken(identity.typeCandidate);

    // The default applies only when no candidate passed the digits rule, so an accepted OpenID is
    // never replaced.
    if (identity.openId.empty() && identity.editionType == kMirelo9)
        identity.openId = kMirelo9DefaultOpenId;
    return identity;
}
