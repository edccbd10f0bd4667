/*
 * Reduces a GCC-style pretty function name to a short tag in steps. It cuts the "[with ...]" note,
 * peels off trailing "::<lambda...>" closures and keeps them, and drops the qualifiers and the
 * parameter list. It then skips the return type by finding where the qualified name starts,
 * removes "{anonymous}::", and appends the closures again. The constructor runs once per call
 * site, since LOGP keeps the tag in a function-local static.
 */
#include "base/log/function_tag.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace common {
namespace {

constexpr std::string_view kAnonymous = "{anonymous}::";

bool isOpen(char c) {
    return c == '(' || c == '<' || c == '[' || c == '{';
}
bool isClose(char c) {
    return c == ')' || c == '>' || c == ']' || c == '}';
}

// Index of the bracket opening the one that closes at `close`, or npos.
size_t matchingOpen(std::string_view text, size_t close) {
    // Scans backward from `close` itself, counting each closing bracket up and each opening one
    // down, without telling bracket kinds apart. In "f(a<b>)", from the last ")" the depth goes 1,
    // then 2 at ">", 1 at "<" and 0 at "(", which is index 1.
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (isClose(text[i]))
            ++depth;
        if (isOpen(text[i]) && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

void dropTrailingQualifiers(std::string_view& text) {
    static constexpr std::string_view kQualifiers[] = {" const", " volatile", " &&", " &", " noexcept"};
    // Repeats until a pass removes nothing, so stacked qualifiers go in any order: "f() const &&"
    // loses " &&" in one pass and " const" in the next.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (std::string_view qualifier : kQualifiers) {
            if (text.ends_with(qualifier)) {
                text.remove_suffix(qualifier.size());
                dropped = true;
            }
        }
    }
}

// Where the qualified name that ends at `end` begins: after the last blank outside brackets, or at an
// operator's name, whose symbols are not brackets.
size_t nameStart(std::string_view text, size_t end) {
    std::string_view head = text.substr(0, end);
    size_t op = head.rfind("operator");
    // For an operator whose symbols follow the keyword, as in "operator()" or "operator<", the
    // scan starts before "operator" so its symbols are not taken for brackets. "operator new" is
    // caught by the blank that follows it. A longer identifier such as "my_operator" or
    // "operatorX" is left alone.
    if (op != std::string_view::npos && (op == 0 || head[op - 1] == ':' || head[op - 1] == ' ')) {
        std::string_view rest = head.substr(op + 8);
        bool symbols = !rest.empty() && !std::isalnum(static_cast<unsigned char>(rest[0])) && rest[0] != '_';
        if (symbols || rest.starts_with(' '))
            end = op;
    }
    // Blanks inside brackets are skipped by the depth count, so "std::map<int, int>::at" stays
    // whole and only the return type before it is dropped. With no outside blank the name starts
    // at 0.
    int depth = 0;
    for (size_t i = end; i-- > 0;) {
        if (isClose(text[i]))
            ++depth;
        if (isOpen(text[i]))
            --depth;
        if (depth == 0 && text[i] == ' ')
            return i + 1;
    }
    return 0;
}

std::string removeAnonymous(std::string_view name) {
    std::string out;
    // Removes every occurrence, so nested anonymous namespaces vanish as well.
    for (size_t at; (at = name.find(kAnonymous)) != std::string_view::npos;) {
        out.append(name.substr(0, at));
        name.remove_prefix(at + kAnonymous.size());
    }
    out.append(name);
    return out;
}

std::string tagOf(std::string_view pretty) {
    size_t with = pretty.rfind(" [with ");
    if (with != std::string_view::npos)
        pretty = pretty.substr(0, with);

    // Closures, innermost last: "Enclosing(args) const::<lambda(int)>::<lambda()>".
    std::vector<std::string_view> closures;
    // Each pass peels one trailing "<...>" group only if "::" precedes it, so a template argument
    // list such as "f<int>" ends the loop. "void A::f() const::<lambda(int)>::<lambda()>" peels
    // "<lambda()>", then "<lambda(int)>", and leaves "void A::f() const".
    while (pretty.ends_with('>')) {
        size_t open = matchingOpen(pretty, pretty.size() - 1);
        if (open == std::string_view::npos || open < 2 || pretty.substr(open - 2, 2) != "::")
            break;
        closures.push_back(pretty.substr(open));
        pretty = pretty.substr(0, open - 2);
    }

    dropTrailingQualifiers(pretty);
    size_t end = pretty.size();
    // The parameter list is found by matching its closing parenthesis, so parentheses inside the
    // parameters are passed over.
    if (pretty.ends_with(')')) {
        size_t open = matchingOpen(pretty, pretty.size() - 1);
        if (open != std::string_view::npos)
            end = open;
    }
    std::string tag = removeAnonymous(pretty.substr(0, end).substr(nameStart(pretty, end)));
    // Closures were collected innermost first, so the reverse walk appends them outer to inner.
    for (auto closure = closures.rbegin(); closure != closures.rend(); ++closure) {
        tag.append("::").append(*closure);
    }
    if (!closures.empty())
        tag.append("::operator ()");
    return tag;
}

}  // namespace

FunctionTag::FunctionTag(const char* prettyFunction) {
    // A null pointer is treated as an empty name and gives an empty tag.
    std::string tag = tagOf(prettyFunction ? prettyFunction : "");
    // Tags longer than 255 bytes are cut so the array keeps room for its terminator.
    size_t size = std::min(tag.size(), sizeof text_ - 1);
    std::memcpy(text_, tag.data(), size);
    text_[size] = '\0';
}

}  // namespace common
