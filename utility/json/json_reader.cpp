#include "utility/json/json_reader.h"

#include <cerrno>
#include <cstdlib>

namespace utility::json {
namespace {

constexpr std::size_t kEscapeLength = 6;  // \uXXXX

// The code unit of a "\uXXXX" escape at `at`, or -1 when there is none.
long escapedUnit(std::string_view text, std::size_t at) {
    if (at + kEscapeLength > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    long unit = 0;
    // Exactly four hex digits are read, so the result lies in 0..0xFFFF and cannot overflow.
    for (std::size_t i = at + 2; i < at + kEscapeLength; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(long unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(long unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A surrogate escape without its other half would come out as bytes that are no UTF-8 (or refuse the
// whole document): each becomes "\uFFFD", the replacement character, of the same length.
std::string replaceLoneSurrogates(std::string_view text) {
    // Each replacement has the same length as the escape it replaces, so the loop index stays
    // valid across edits of `out`.
    std::string out(text);
    bool inString = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A quote that is inside a string is always escaped, and step 128 skips it, so an
        // unescaped quote always opens or closes a string.
        if (out[i] == '"') {
            inString = !inString;
            continue;
        }
        if (!inString || out[i] != '\\')
            continue;
        const long unit = escapedUnit(out, i);
        if (unit < 0) {
            ++i;  // the escaped character, which may be a quote
            continue;
        }
        if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(out, i + kEscapeLength))) {
            i += 2 * kEscapeLength - 1;
            continue;
        }
        if (isHighSurrogate(unit) || isLowSurrogate(unit))
            out.replace(i, kEscapeLength, "\\uFFFD");
        i += kEscapeLength - 1;
    }
    return out;
}

}  // namespace

bool parseJson(std::string_view text, rapidjson::Document& document) {
    // The size check comes before the copy, so an oversized text is never duplicated.
    if (text.size() > kMaxJsonDocument)
        return false;
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    // `mended` only has to last through Parse, because non-in-situ parsing copies strings into the
    // document's allocator.
    const std::string mended = replaceLoneSurrogates(text);
    document.Parse<kFlags>(mended.data(), mended.size());
    return !document.HasParseError();
}

bool readString(const rapidjson::Value& object, const char* name, std::string& target) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return false;
    target.assign(member->value.GetString(), member->value.GetStringLength());
    return true;
}

bool readInteger(const rapidjson::Value& object, const char* name, int64_t& target) {
    const auto member = object.FindMember(name);
    // A double, or an unsigned value above INT64_MAX, fails here and leaves `target` unchanged.
    if (member == object.MemberEnd() || !member->value.IsInt64())
        return false;
    target = member->value.GetInt64();
    return true;
}

int64_t leadingInteger(const std::string& text) {
    // strtoll sets errno only on failure, so it is cleared first.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Text with no leading digits gives 0 from strtoll. An out-of-range value such as
    // "99999999999999999999" also gives 0, not the clamped limit.
    return errno == ERANGE ? 0 : value;
}

}  // namespace utility::json
