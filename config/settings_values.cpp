/*
 * Checks and parses the values of a settings file. The URL checks strip an http or https prefix,
 * then test the rest character by character. parseInteger wraps std::from_chars and requires that
 * the whole string match. parsePositions, splitPathList and malformedLines cut text with
 * istringstream and getline, and each trims its pieces with the shared trim helper. None of the
 * functions keeps state, so they can be called in any order.
 */
#include "config/settings_values.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "utility/ascii_case.h"

namespace config {
namespace {

// Allows letters, digits, dot, dash, underscore, colon and the brackets of an IPv6 literal. The
// cast to unsigned char keeps negative chars out of isalnum, where they would be undefined.
bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' ||
           c == '[' || c == ']';
}

// Length of the scheme prefix, or 0 when the text is not http or https.
size_t schemeLength(const std::string& text) {
    if (utility::asciiStartsWithIgnoreCase(text, "http://"))
        return 7;
    if (utility::asciiStartsWithIgnoreCase(text, "https://"))
        return 8;
    return 0;
}

// A port is checked only after the last colon: "host:80" and "[::1]:80" pass, "[::1]" passes
// because it ends in "]", and "host:" fails.
bool isAuthority(const std::string& text) {
    // Empty text, or text that starts with a colon, has no host before a port.
    if (text.empty() || text.front() == ':')
        return false;
    for (char c : text) {
        if (!isHostChar(c))
            return false;
    }
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.back() == ']')
        return true;
    if (colon + 1 == text.size())
        return false;
    for (size_t i = colon + 1; i < text.size(); ++i) {
        // Non-digits after the last colon pass only in bracketed text, where the colon belongs to
        // the address: "[fe80::a" passes, "a:b" fails.
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return text.front() == '[';
    }
    return true;
}

std::string trim(const std::string& text) {
    // Only space, tab and CR are stripped, and all-blank text gives an empty string.
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

bool isHttpHost(const std::string& text) {
    const size_t scheme = schemeLength(text);
    return scheme != 0 && isAuthority(text.substr(scheme));
}

bool isHttpUrl(const std::string& text) {
    const size_t scheme = schemeLength(text);
    if (scheme == 0)
        return false;
    const size_t end = text.find_first_of("/?#", scheme);
    if (!isAuthority(text.substr(scheme, end == std::string::npos ? std::string::npos : end - scheme))) {
        return false;
    }
    // The rest, separator included, must contain no blanks, controls or non-ASCII bytes.
    return end == std::string::npos || isPrintableAscii(text.substr(end));
}

bool isPrintableAscii(const std::string& text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test, and DEL
        // fails the second, so both signednesses reject non-ASCII.
        if (c <= ' ' || c >= 0x7f)
            return false;
    }
    return true;
}

bool parseInteger(const std::string& text, long long& number) {
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, number);
    // from_chars accepts a leading minus but no plus or blanks. last == end rejects "12x", and too
    // large a value fails with result_out_of_range.
    return !text.empty() && error == std::errc() && last == end;
}

bool parsePositions(const std::string& text, std::array<int, 3>& positions) {
    std::istringstream items(text);
    std::string item;
    size_t count = 0;
    while (std::getline(items, item, ',')) {
        long long number = 0;
        // A fourth item fails before it is parsed. "1, 2,29" gives {1,2,29}, "1,2" fails the final
        // count, and "1,,2" fails on the empty item. A trailing comma yields no extra item, so
        // "1,2,3," passes.
        if (count == positions.size() || !parseInteger(trim(item), number) || number < 0 || number >= 30) {
            return false;
        }
        positions[count++] = static_cast<int>(number);
    }
    return count == positions.size();
}

std::vector<std::string> splitPathList(const std::string& text, const std::string& folder) {
    std::vector<std::string> paths;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ':')) {
        item = trim(item);
        if (item.empty())
            continue;
        // Relative items are simply appended to folder, so folder needs its trailing slash. "a:
        // /b" with folder "/x/" gives "/x/a" and "/b".
        paths.push_back(item.front() == '/' ? item : folder + item);
    }
    return paths;
}

std::vector<int> malformedLines(const std::string& text) {
    std::vector<int> lines;
    // A UTF-8 byte order mark is dropped so the first line is judged on its text. On text shorter
    // than three bytes the compare just mismatches.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream input(bom ? text.substr(3) : text);
    std::string line;
    bool inSection = false;
    // Every physical line is counted, skipped ones too, so the numbers match the line numbers of
    // the file.
    for (int number = 1; std::getline(input, line); ++number) {
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inSection = true;
            continue;
        }
        const size_t equals = line.find('=');
        // Before any header every key line counts as malformed, as does a line with an empty key
        // such as "=x". Header lines are not checked for a closing bracket.
        if (!inSection || equals == std::string::npos || trim(line.substr(0, equals)).empty()) {
            lines.push_back(number);
        }
    }
    return lines;
}

}  // namespace config
