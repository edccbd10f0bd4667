/*
 * Works on desktop-entry text as string views. readKey scans line by line, tracks whether the
 * current group is [Desktop Entry], and returns the first matching key's value with its value
 * escapes undone. splitExec then turns such an Exec value into words, honouring double quotes and
 * %%, while quoteExecArgument and escapeValue go the other way for writing. The two escape layers
 * stay separate: unescapeValue and escapeValue handle \s, \n and the like, and splitExec and
 * quoteExecArgument handle Exec quoting. An Exec line from readKey must therefore still pass
 * through splitExec.
 */
#include "utility/desktop_entry.h"

namespace utility::desktop_entry {
namespace {

std::string_view trim(std::string_view text) {
    // Only blanks, tabs and carriage returns are trimmed, so CRLF line ends still compare cleanly;
    // an all-blank string becomes empty.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string unescapeValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Moves past the escape letter; e.g. "a\sb" gives "a b", while "\$" keeps both characters
        // for splitExec.
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // Not a value escape (Exec quoting uses these): keep both characters.
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

// These are the four characters a backslash may escape inside double quotes in an Exec value.
bool isExecEscapable(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

}  // namespace

bool readKey(std::string_view text, std::string_view key, std::string& value) {
    bool inEntry = false;
    while (!text.empty()) {
        const auto lineBreak = text.find('\n');
        const std::string_view line = trim(text.substr(0, lineBreak));
        // The last line needs no trailing newline: npos consumes the rest of the text.
        text.remove_prefix(lineBreak == std::string_view::npos ? text.size() : lineBreak + 1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other group header ends the entry group, so keys under a header such as [Desktop
            // Action x] are skipped.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        // Keys match exactly after trimming, so "Name[de]" never matches "Name"; the first match
        // in the group wins.
        if (!inEntry || equals == std::string_view::npos || trim(line.substr(0, equals)) != key)
            continue;
        value = unescapeValue(trim(line.substr(equals + 1)));
        return true;
    }
    return false;
}

bool splitExec(std::string_view exec, std::vector<std::string>& arguments) {
    arguments.clear();
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Runs of blanks or tabs outside quotes separate words without making empty ones; "" still
        // yields an empty argument, because the quote sets inWord.
        if (c == ' ' || c == '\t') {
            if (inWord)
                arguments.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        // A quote can start in the middle of a word and its contents join that word: a"b c"d gives
        // the single argument "ab cd".
        if (c == '"') {
            for (++i;; ++i) {
                if (i == exec.size())
                    return false;
                if (exec[i] == '"')
                    break;
                // Only those four characters lose their backslash, so "\a" inside quotes keeps it.
                // The index moves to the escaped character, which is then copied.
                const bool escaped = exec[i] == '\\' && i + 1 < exec.size() && isExecEscapable(exec[i + 1]);
                const bool percent = exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%';
                if (escaped || percent)
                    ++i;
                word += exec[i];
            }
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            // Outside quotes, %% gives one %; a single %, as in a field code like %f, is copied
            // unchanged by the else branch.
            word += '%';
            ++i;
        } else {
            word += c;
        }
    }
    if (inWord)
        arguments.push_back(std::move(word));
    return true;
}

std::string quoteExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (isExecEscapable(c))
            quoted += '\\';
        // A % is doubled so that splitExec reads it back as one; e.g. 50%"x becomes "50%%\"x".
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string escapeValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        switch (value[i]) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                // Only a leading blank needs \s, because readKey trims leading blanks from a
                // value.
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += value[i];
        }
    }
    return out;
}

}  // namespace utility::desktop_entry
