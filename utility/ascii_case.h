#pragma once
// Letter case folded for A-Z only, so that names from a format (editions, keys, sections, schemes) match
// alike under every locale (a Turkish one lowers "I" to a dotless i).

#include <algorithm>
#include <string_view>

namespace utility {

constexpr char asciiLowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLowerChar(x) == asciiLowerChar(y);
           });
}

constexpr bool asciiStartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && asciiEqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool asciiEndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           asciiEqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace utility
