#pragma once
// Text conversions between UTF-8, UTF-16 and the "ANSI" code page, which here is the codeset of the
// user's locale (UTF-8 on a normal desktop). Invalid input never fails: a byte or unit that cannot be
// converted becomes U+FFFD (or "?" in the ANSI codeset).

#include <string>
#include <string_view>

namespace utility {

enum class CodePage { Ansi, Utf8 };

// `length` counts bytes (units), or is -1 for a zero-terminated text whose terminator is not converted.
// No input, or a negative length other than -1, gives an empty text.
std::u16string toWide(const char* bytes, int length, CodePage codePage);
std::string toNarrow(const char16_t* text, int length, CodePage codePage);

std::u16string ansiToWide(std::string_view text);
std::u16string utf8ToWide(std::string_view text);
std::string wideToAnsi(std::u16string_view text);
std::string wideToUtf8(std::u16string_view text);

// ANSI bytes as UTF-8 bytes. In a UTF-8 locale the text comes back as it is, invalid bytes included, for
// the caller to judge; elsewhere a byte that is not of the codeset becomes U+FFFD.
std::string ansiBytesToUtf8(std::string_view text);
// ANSI -> wide -> UTF-8; empty when the first step gives nothing.
std::string ansiToUtf8(std::string_view text);
// UTF-8 -> wide -> ANSI.
std::string utf8ToAnsi(std::string_view text);

// True when every byte sequence is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// The codeset that stands for the ANSI code page ("UTF-8" when the locale names plain ASCII or nothing).
std::string ansiCodeset();

}  // namespace utility
