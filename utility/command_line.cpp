/*
 * Splits parameter text into words in one pass that tracks quoting, and wraps a word in quotes so
 * that splitting gives it back unchanged.
 */
#include "utility/command_line.h"

namespace utility {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool escapableInDoubleQuotes(char c) {
    return c == '"' || c == '\\' || c == '$' || c == '`' || c == '\n';
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        // Any non-blank character, even an opening quote, starts a word, so "" alone still yields
        // one empty word.
        inWord = true;
        if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            const size_t end = close == std::string_view::npos ? text.size() : close;
            word.append(text.substr(i + 1, end - i - 1));
            // i lands on the closing quote, which the loop's ++i then skips; with no closing quote
            // it lands at the end.
            i = end;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // A backslash before any other character stays, so "a\b" in double quotes keeps
                // both characters.
                if (text[i] == '\\' && i + 1 < text.size() && escapableInDoubleQuotes(text[i + 1])) {
                    // An escaped line break joins the lines.
                    if (text[++i] == '\n')
                        continue;
                }
                word += text[i];
            }
        } else if (c == '\\') {
            // A backslash before a line break joins the lines; before anything else it keeps that character.
            if (i + 1 < text.size() && text[++i] != '\n')
                word += text[i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::string quoteArgument(std::string_view word) {
    std::string quoted = "'";
    for (const char c : word) {
        // For it's this gives 'it'\''s': the quote is closed, an escaped quote is added, and the
        // quote reopens.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace utility
