#pragma once
// The command line of a published copy: pairs "key=value" joined by "|", the whole optionally in
// double quotes, e.g. "name=Game|package=com.example.game|apkurl=https://host/game.apk".

#include <map>
#include <string>

// Keys (lower-cased) to values (case kept, control characters dropped), both trimmed of blanks. Pieces
// without "=" or with an empty key are ignored, as are pieces that are not UTF-8; a later key replaces an
// earlier one.
std::map<std::string, std::string> parseCommandLine(const std::string& text);
