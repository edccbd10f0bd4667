/*
 * Byte-level text helpers for the identity parsers. What counts as valid UTF-8, and how long a
 * text is in UTF-16 units, is decided by the utility library's wide-string conversions, not by
 * decoding here.
 */
#include "app/startup/identity_text.h"

#include <algorithm>

#include "utility/text_convert.h"

std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // Once a non-blank byte exists, find_last_not_of cannot fail, so the piece is at least one
    // byte long: "  ab " gives "ab".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> splitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (text.empty() || separator.empty())
        return pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // With npos as the length, substr takes the rest of the text, which forms the last piece:
        // "a__b" split at "_" gives "a", "" and "b".
        pieces.push_back(trimBlanks(text.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            return pieces;
        start = end + separator.size();
    }
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

namespace {

// Bytes from 0x80 up become unsigned first, so UTF-8 lead and continuation bytes are never taken
// for controls.
bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

}  // namespace

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), isControl);
}

std::string withoutControlCharacters(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), isControl), text.end());
    return text;
}

std::size_t utf16Length(const std::string& text) {
    // Counts the elements utf8ToWide produces for the text.
    return utility::utf8ToWide(text).size();
}

std::string validUtf8(const std::string& text) {
    // Invalid bytes are replaced during the round trip through the wide form, so the output
    // depends on how utf8ToWide treats them.
    return utility::wideToUtf8(utility::utf8ToWide(text));
}
