#pragma once
// Checks and parsers for the values of a settings file.

#include <array>
#include <string>
#include <vector>

namespace config {

// "http://" or "https://" and a host with an optional port; no path, user, query or fragment.
bool isHttpHost(const std::string& text);
// An http or https URL: a host as above, then an optional path and query without blanks or controls.
bool isHttpUrl(const std::string& text);

bool isPrintableAscii(const std::string& text);
// A whole decimal number, nothing around it.
bool parseInteger(const std::string& text, long long& number);
// Three comma-separated positions, each 0-29.
bool parsePositions(const std::string& text, std::array<int, 3>& positions);
// ":"-separated paths; relative ones are taken from `folder` (ending with "/"), empty items dropped.
std::vector<std::string> splitPathList(const std::string& text, const std::string& folder);

// One-based numbers of the lines that are neither blank, a comment, a section header nor "key=value".
std::vector<int> malformedLines(const std::string& text);

}  // namespace config
