/*
 * Parses layout attribute strings into ints, rectangles, sizes, colours, booleans and name–value
 * lists. parseInt never fails: unreadable text gives its fallback, and values are clamped to
 * ±1000000. parseColor returns nothing for text it cannot read. parseAttributeList stops at the
 * first malformed pair and keeps the pairs before it.
 */
#include "ui/kit/attribute_values.h"

#include <cctype>
#include <cstdlib>

namespace ui::kit {
namespace {

constexpr long kValueLimit = 1000000;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::vector<int> parseIntList(std::string_view text) {
    std::vector<int> values;
    while (true) {
        auto comma = text.find(',');
        // Each comma-separated part goes through parseInt with its default fallback, so an empty
        // part, as in "1,,3", takes that fallback.
        values.push_back(parseInt(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return values;
}

}  // namespace

int parseInt(std::string_view text, int fallback) {
    std::string digits(trimmed(text));
    if (digits.empty())
        return fallback;
    char* end = nullptr;
    long value = std::strtol(digits.c_str(), &end, 10);
    // strtol reads leading digits and ignores what follows, so "12px" gives 12. Only text with no
    // number at the start falls back.
    if (end == digits.c_str())
        return fallback;
    // Clamping before the cast keeps long values outside int's range from wrapping.
    if (value > kValueLimit)
        value = kValueLimit;
    if (value < -kValueLimit)
        value = -kValueLimit;
    return static_cast<int>(value);
}

Rect parseRect(std::string_view text) {
    auto v = parseIntList(text);
    // Missing parts become 0 and extra parts are dropped; for example, "5,6" gives the rect 5, 6,
    // 0, 0.
    v.resize(4, 0);
    return {v[0], v[1], v[2], v[3]};
}

Size parseSize(std::string_view text) {
    auto v = parseIntList(text);
    v.resize(2, 0);
    return {v[0], v[1]};
}

std::optional<Color> parseColor(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    Color value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 16 + static_cast<Color>(std::isdigit(static_cast<unsigned char>(c))
                                                    ? c - '0'
                                                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    // Six digits or fewer get full alpha: "#FF0000" becomes 0xFFFF0000. "#FFF" becomes 0xFF000FFF,
    // not a shorthand colour. Seven or eight digits keep the alpha they give.
    if (text.size() <= 6)
        value |= 0xFF000000u;
    return value;
}

bool parseBool(std::string_view text) {
    // Only the exact word "true", after trimming, counts as true; "True" or "1" gives false.
    return trimmed(text) == "true";
}

AttributeList parseAttributeList(std::string_view text) {
    AttributeList list;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= text.size())
            break;
        size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::string name(text.substr(nameStart, i - nameStart));
        skipBlanks();
        // A name without '=', or a value that is unquoted or has no closing quote, ends the parse.
        if (i >= text.size() || text[i] != '=')
            break;
        ++i;
        skipBlanks();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            break;
        char quote = text[i++];
        // A value ends at the next copy of its own quote, so a double-quoted value may hold single
        // quotes and the other way round.
        size_t valueEnd = text.find(quote, i);
        if (valueEnd == std::string_view::npos)
            break;
        list.emplace_back(std::move(name), std::string(text.substr(i, valueEnd - i)));
        i = valueEnd + 1;
    }
    return list;
}

}  // namespace ui::kit
