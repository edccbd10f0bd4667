/*
 * Parses a "key=value|key=value" command line into a map with lowercase, trimmed keys and cleaned
 * values.
 */
#include "app/startup/command_line.h"

#include "app/startup/identity_text.h"

namespace {

// Quotes are stripped only from texts longer than this many characters.
constexpr std::size_t kShortestQuotedText = 5;

}  // namespace

std::map<std::string, std::string> parseCommandLine(const std::string& text) {
    std::string line = text;
    // One leading and one trailing quote are stripped, and only when the text is longer than five
    // UTF-16 units: "\"a=b\"" is exactly five and keeps its quotes.
    if (utf16Length(line) > kShortestQuotedText) {
        if (line.front() == '"')
            line.erase(0, 1);
        if (!line.empty() && line.back() == '"')
            line.pop_back();
    }
    std::map<std::string, std::string> pairs;
    for (const std::string& piece : splitText(line, "|")) {
        const auto equals = piece.find('=');
        // Pieces without '=' or with invalid UTF-8 are skipped. The value starts after the first
        // '=', so "x=a=b" maps x to "a=b".
        if (equals == std::string::npos || validUtf8(piece) != piece)
            continue;
        std::string key = asciiLower(trimBlanks(piece.substr(0, equals)));
        if (key.empty())
            continue;
        // A repeated key keeps its last value.
        pairs[std::move(key)] = trimBlanks(withoutControlCharacters(piece.substr(equals + 1)));
    }
    return pairs;
}
