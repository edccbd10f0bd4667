/*
 * Converts text between UTF-8, UTF-16 and the locale's codeset, using hand-written UTF-8/UTF-16
 * codecs and iconv for the codeset. Every ANSI path goes through UTF-8. ANSI bytes become UTF-8
 * through iconv and are then decoded to UTF-16; the reverse runs UTF-16 to UTF-8 and then iconv to
 * the codeset. ansiCodeset picks the codeset and caches it per environment, and when it is UTF-8
 * the iconv step is skipped.
 */
#include "utility/text_convert.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "utility/ascii_case.h"

namespace utility {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`; an invalid one yields U+FFFD and consumes one byte.
char32_t decodeUtf8(std::string_view text, size_t& pos) {
    // The post-increment consumes the lead byte; on any failure below pos stays just past it, so
    // an invalid sequence costs exactly one byte.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t value;
    char32_t minimum;
    // Leads 0xC0 and 0xC1 could only start overlong forms and 0xF5 upward lead past U+10FFFF, so
    // they fall to the else branch. Example: E2 82 AC gives value 2, then 0x82, then 0x20AC.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    // Checked before reading, so a sequence cut off at the end of the text yields U+FFFD instead
    // of reading past it.
    if (text.size() - pos < static_cast<size_t>(extra))
        return kReplacement;
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return kReplacement;
        value = value << 6 | (next & 0x3F);
    }
    // minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0 80 decodes to the
    // surrogate 0xD800 and is rejected as well.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    pos += extra;
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // A code point never takes more UTF-16 units than UTF-8 bytes, so this reserve is enough.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const char32_t c = decodeUtf8(text, pos);
        // Example: U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D and DE00.
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The ++i consumes the low half. Example: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

bool isUtf8Codeset(const std::string& codeset) {
    return codeset == "UTF-8";
}

// Runs iconv over the whole input; an unconvertible sequence is replaced and skipped (`skip` gives how
// many input bytes one unit takes at a position).
template <typename Skip>
std::string convertCodeset(std::string_view in, const char* to, const char* from,
                           std::string_view replacement, Skip skip) {
    std::string out;
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        // E2BIG only means the buffer filled; it was flushed just above, so the loop simply calls
        // again.
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): replace one unit and go on.
        out += replacement;
        // Both callers' skip returns at least 1, so the loop always advances; min keeps the step
        // inside the input.
        const size_t step = std::min(inLeft, skip(std::string_view(inPtr, inLeft)));
        inPtr += step;
        inLeft -= step;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A final call with no input lets iconv write any closing shift sequence of a stateful
    // codeset.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    ::iconv_close(cd);
    return out;
}

std::string utf8ToAnsiBytes(std::string_view text) {
    const std::string codeset = ansiCodeset();
    if (isUtf8Codeset(codeset))
        return std::string(text);
    return convertCodeset(text, codeset.c_str(), "UTF-8", "?", [](std::string_view rest) {
        size_t pos = 0;
        decodeUtf8(rest, pos);
        return pos;
    });
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        // An invalid byte also decodes to U+FFFD, so a real one is told apart by its three-byte
        // encoding EF BF BD; an invalid byte consumes only one.
        if (decodeUtf8(text, pos) == kReplacement &&
            !(pos - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD"))
            return false;
    }
    return true;
}

std::string ansiCodeset() {
    // Loading a locale costs far more than a short conversion, so the answer is kept for as long as the
    // variables that choose the locale stay the same.
    static std::mutex lock;
    static std::string cachedKey;
    static std::string cachedCodeset;
    std::string key;
    // The key joins the variables that steer the empty-name locale below. The newline separators
    // keep "ab" plus "" apart from "a" plus "b".
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\n';
    }
    std::lock_guard<std::mutex> hold(lock);
    // After the first call cachedCodeset is never empty, because an empty name becomes UTF-8
    // below; so its emptiness marks the first call.
    if (!cachedCodeset.empty() && key == cachedKey)
        return cachedCodeset;
    std::string codeset;
    // newlocale with an empty name reads the environment, so the process's setlocale state does
    // not matter. If newlocale fails, the global locale's codeset is used.
    if (locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        codeset = ::nl_langinfo_l(CODESET, user);
        ::freelocale(user);
    } else {
        codeset = ::nl_langinfo(CODESET);
    }
    // Plain ASCII and a missing name count as UTF-8, so text in the C locale passes through
    // unconverted.
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
        asciiEqualsIgnoreCase(codeset, "utf8") || asciiEqualsIgnoreCase(codeset, "utf-8"))
        codeset = "UTF-8";
    cachedKey = std::move(key);
    cachedCodeset = codeset;
    return codeset;
}

std::string ansiBytesToUtf8(std::string_view text) {
    const std::string codeset = ansiCodeset();
    if (isUtf8Codeset(codeset))
        return std::string(text);
    return convertCodeset(text, "UTF-8", codeset.c_str(), "\xEF\xBF\xBD",
                          [](std::string_view) { return size_t{1}; });
}

std::u16string toWide(const char* bytes, int length, CodePage codePage) {
    if (!bytes || length < -1)
        return {};
    // Example: length -1 with "abc" measures 3 bytes, and the terminator is not converted.
    const std::string_view text(bytes, length == -1 ? std::strlen(bytes) : static_cast<size_t>(length));
    if (codePage == CodePage::Utf8)
        return utf8ToUtf16(text);
    // ANSI input is first turned into UTF-8, so bytes that are invalid in the codeset become
    // U+FFFD before UTF-16 decoding.
    return utf8ToUtf16(ansiBytesToUtf8(text));
}

std::string toNarrow(const char16_t* text, int length, CodePage codePage) {
    if (!text || length < -1)
        return {};
    const std::u16string_view wide(
        text, length == -1 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length));
    const std::string utf8 = utf16ToUtf8(wide);
    return codePage == CodePage::Utf8 ? utf8 : utf8ToAnsiBytes(utf8);
}

std::u16string ansiToWide(std::string_view text) {
    // The int length caps input at INT32_MAX units; longer text is cut there.
    return toWide(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)), CodePage::Ansi);
}

std::u16string utf8ToWide(std::string_view text) {
    return toWide(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)), CodePage::Utf8);
}

std::string wideToAnsi(std::u16string_view text) {
    return toNarrow(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)), CodePage::Ansi);
}

std::string wideToUtf8(std::u16string_view text) {
    return toNarrow(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)), CodePage::Utf8);
}

std::string ansiToUtf8(std::string_view text) {
    const std::u16string wide = ansiToWide(text);
    return wide.empty() ? std::string() : wideToUtf8(wide);
}

std::string utf8ToAnsi(std::string_view text) {
    return wideToAnsi(utf8ToWide(text));
}

}  // namespace utility
