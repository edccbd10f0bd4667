#pragma once
// Text rules shared by the file-name and command-line parsers.

#include <string>
#include <vector>

// Cuts `text` at every `separator` and trims blanks (U+0020 only) from each piece. Empty pieces are
// kept, so n separators give n + 1 pieces; an empty text or separator gives none.
std::vector<std::string> splitText(const std::string& text, const std::string& separator);

// `text` without leading and trailing blanks (U+0020 only).
std::string trimBlanks(const std::string& text);

// `text` with A-Z lowered; every other byte stays.
std::string asciiLower(std::string text);

// C0 controls and DEL: a Windows file name cannot hold them, and in a log they could forge records.
bool hasControlCharacter(const std::string& text);
std::string withoutControlCharacters(std::string text);

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& text);

// Length in UTF-16 units, the unit the identity rules count in; an invalid byte counts as one.
std::size_t utf16Length(const std::string& text);
