/*
 * Keeps an INI document as the list of its original lines and answers every read or edit by
 * rescanning those lines for section headers and key lines. Names match case-insensitively, and
 * each lookup takes the first match. Edits replace or insert single lines, so comments, blank
 * lines, the byte order mark and the line ending all write back unchanged. writeIniValue chains
 * load, setValue and save under one lock that serialises calls within the process.
 */
#include "utility/ini_file.h"

#include <cerrno>
#include <mutex>

#include "base/log/log.h"
#include "utility/ascii_case.h"
#include "utility/atomic_file.h"
#include "utility/file_read.h"

namespace utility {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view text) {
    // Only space, tab and CR count as blanks. An all-blank text gives empty, and " a b \r" gives
    // "a b", keeping the inner blank.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#');
}

// "[name]" -> name; false for other lines.
bool sectionNameOf(std::string_view line, std::string_view& name) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed[0] != '[')
        return false;
    const auto close = trimmed.find(']');
    // A header missing its "]" still counts, with the name running to the line's end, so "[ Main"
    // gives "Main". Text after the "]" is ignored, so "[a]x" names "a".
    name = trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// "key = value" -> key, value; false for lines without "=" and for comments.
bool keyValueOf(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view trimmed = trim(line);
    // The comment check comes before the search for "=", so "; a=b" is a comment rather than key
    // "; a".
    if (isComment(trimmed))
        return false;
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return false;
    // Only the first "=" splits the line, so "a=b=c" gives key "a" and value "b=c". A line like
    // "=x" gives an empty key, which values() skips.
    key = trim(trimmed.substr(0, equals));
    value = trim(trimmed.substr(equals + 1));
    return true;
}

bool isQuoted(std::string_view value) {
    // "'a'" is quoted, while "\"a'" and a lone quote are not.
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

std::string unquote(std::string_view value) {
    return std::string(isQuoted(value) ? value.substr(1, value.size() - 2) : value);
}

// A value that would read back changed (outer blanks, outer quotes) is stored inside double quotes.
std::string storedForm(std::string_view value) {
    if (value.empty())
        return {};
    // "  x" is stored as "\"  x\"" so that its blanks survive the trim on reading. "\"x\"" gains a
    // second pair of quotes, so it reads back with its own quotes.
    const bool blanks = trim(value).size() != value.size();
    if (blanks || isQuoted(value))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// Line breaks and zero bytes cannot live inside one INI line.
bool breaksLine(std::string_view text) {
    // The explicit length of 3 is needed; a plain literal would end at the zero byte, and that
    // byte would not be searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isStorableSection(std::string_view section) {
    // A "]" is refused because sectionNameOf ends the name at the first one.
    return !trim(section).empty() && !breaksLine(section) && section.find(']') == std::string_view::npos;
}

bool isStorableKey(std::string_view key) {
    const std::string_view trimmed = trim(key);
    // A key starting with ";", "#" or "[" would read back as a comment or a section header, and an
    // "=" inside it would move the split.
    return !trimmed.empty() && !breaksLine(key) && key.find('=') == std::string_view::npos &&
           !isComment(trimmed) && trimmed[0] != '[';
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    // The mark is stripped so that the first line's header parses, and it is remembered so that
    // text() writes it back.
    if (text.substr(0, kBom.size()) == kBom) {
        ini.bom_ = true;
        text.remove_prefix(kBom.size());
    }
    // The first line alone decides the line ending for the whole file: "a\r\nb\n" is written back
    // with CRLF on both lines. Each line still drops its own CR below.
    const auto firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r')
        ini.lineEnd_ = "\r\n";
    // A trailing "\n" leaves no empty last line, because the text is empty by then. "a\nb" and
    // "a\nb\n" both give lines a and b, and both are written back as "a\nb\n".
    while (!text.empty()) {
        const auto lineBreak = text.find('\n');
        std::string_view line = text.substr(0, lineBreak);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ini.lines_.emplace_back(line);
        text.remove_prefix(lineBreak == std::string_view::npos ? text.size() : lineBreak + 1);
    }
    return ini;
}

bool IniFile::load(const std::string& path, FileOwners owners) {
    const FileRead read = readOwnFileCapped(path, kMaxFileSize, owners);
    // A missing file falls through to parsing what was read. Any other error resets *this, so a
    // failed load never leaves an earlier document in place.
    if (!read.ok() && read.error != ENOENT) {
        LOGP("read ini [ %s ] failed! error = %d.", path.c_str(), read.error);
        *this = IniFile();
        return false;
    }
    *this = parse(read.bytes);
    return true;
}

bool IniFile::save(const std::string& path, mode_t newFileMode) const {
    if (writeFileAtomically(path, text(), newFileMode))
        return true;
    LOGP("save ini [ %s ] failed! error = %d.", path.c_str(), errno);
    return false;
}

std::string IniFile::text() const {
    std::string out;
    if (bom_)
        out += kBom;
    // Every line gets lineEnd_, the last one included.
    for (const auto& line : lines_) {
        out += line;
        out += lineEnd_;
    }
    return out;
}

bool IniFile::findSection(std::string_view section, Range& range) const {
    // Both the wanted name and each header's name are trimmed, so " a " finds "[a]". Only the
    // first section of a name is found; keys in a later section with the same name are never read
    // or changed.
    const std::string_view wanted = trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (!sectionNameOf(lines_[i], name) || !asciiEqualsIgnoreCase(name, wanted))
            continue;
        range.header = i;
        range.end = i + 1;
        // A section runs to the next header or to the file's end. Lines before the first header
        // belong to no section and cannot be reached by name.
        while (range.end < lines_.size() && !sectionNameOf(lines_[range.end], name))
            ++range.end;
        return true;
    }
    return false;
}

size_t IniFile::findKey(const Range& range, std::string_view key) const {
    const std::string_view wanted = trim(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        std::string_view name, value;
        if (keyValueOf(lines_[i], name, value) && asciiEqualsIgnoreCase(name, wanted))
            return i;
    }
    return std::string::npos;
}

bool IniFile::hasSection(std::string_view section) const {
    Range range{};
    return findSection(section, range);
}

bool IniFile::hasValue(std::string_view section, std::string_view key) const {
    Range range{};
    return findSection(section, range) && findKey(range, key) != std::string::npos;
}

std::string IniFile::value(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const {
    Range range{};
    if (!findSection(section, range))
        return std::string(defaultValue);
    const size_t line = findKey(range, key);
    if (line == std::string::npos)
        return std::string(defaultValue);
    std::string_view name, value;
    // The result is ignored because findKey has already shown that this line parses.
    keyValueOf(lines_[line], name, value);
    return unquote(value);
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        std::string_view name;
        if (!sectionNameOf(line, name))
            continue;
        bool seen = false;
        // The scan keeps the first spelling, so "[A]" followed by "[a]" lists only "A".
        for (const auto& known : names)
            seen = seen || asciiEqualsIgnoreCase(known, name);
        if (!seen)
            names.emplace_back(name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::values(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    Range range{};
    if (!findSection(section, range))
        return entries;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        std::string_view name, value;
        // Duplicate keys keep their first value, the same one value() returns.
        if (!keyValueOf(lines_[i], name, value) || name.empty())
            continue;
        bool seen = false;
        for (const auto& entry : entries)
            seen = seen || asciiEqualsIgnoreCase(entry.first, name);
        if (!seen)
            entries.emplace_back(std::string(name), unquote(value));
    }
    return entries;
}

bool IniFile::addSection(std::string_view section) {
    if (!isStorableSection(section))
        return false;
    // A section that already exists is left as it is and still gives true. A new header goes at
    // the file's end with its trimmed name.
    if (!hasSection(section))
        lines_.push_back("[" + std::string(trim(section)) + "]");
    return true;
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    // The key and value checks come first, and || stops at the first failure, so a refused value
    // never leaves a new empty section behind.
    if (!isStorableKey(key) || breaksLine(value) || !addSection(section))
        return false;
    Range range{};
    // The result is unchecked because addSection has just ensured that the section exists.
    findSection(section, range);
    // Key " k " with value "  v" becomes k="  v", with no blanks around the "=".
    std::string line = std::string(trim(key)) + "=" + storedForm(value);
    const size_t existing = findKey(range, key);
    if (existing != std::string::npos) {
        // The line keeps its place. Later duplicates of the key in the section stay as they are.
        lines_[existing] = std::move(line);
        return true;
    }
    // New keys go after the section's last non-blank line, so blank lines between sections stay put.
    size_t at = range.end;
    // For lines "[a]", "x=1", "", "[b]", range.end is 3 and the loop stops at 2, so the new key
    // lands after "x=1" and the blank line stays before "[b]".
    while (at > range.header + 1 && trim(lines_[at - 1]).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return true;
}

void IniFile::removeValue(std::string_view section, std::string_view key) {
    Range range{};
    if (!findSection(section, range))
        return;
    const size_t line = findKey(range, key);
    if (line != std::string::npos)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
}

void IniFile::removeSection(std::string_view section) {
    Range range{};
    if (!findSection(section, range))
        return;
    // Everything from the header up to the next header goes, comments and blank lines included,
    // but only for the first section of that name.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range.header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range.end));
}

std::string readIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue) {
    IniFile ini;
    // The load result is ignored because a failed load leaves an empty document, and value() then
    // returns defaultValue.
    ini.load(path);
    return ini.value(section, key, defaultValue);
}

bool writeIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    // The lock covers the whole read, change and write, but only for threads of this process;
    // other processes writing the same file are not held back.
    static std::mutex writeLock;
    std::lock_guard<std::mutex> hold(writeLock);
    IniFile ini;
    // An unreadable file stops the write, so an existing file is never replaced by one holding
    // only the new value.
    if (!ini.load(path))
        return false;
    if (!ini.setValue(section, key, value)) {
        LOGP("write ini [ %s ] refused: the name or value does not fit in one line", path.c_str());
        return false;
    }
    return ini.save(path);
}

}  // namespace utility
