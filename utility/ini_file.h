#pragma once
// INI files with the semantics of the system's private-profile functions: sections and keys match without
// regard to letter case, whitespace around keys and values is ignored, a value wrapped in matching quotes
// reads without them, and every line that is not changed stays exactly as it was.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utility/own_file.h"

namespace utility {

class IniFile {
  public:
    // Files above this size are refused rather than read.
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    IniFile() = default;
    static IniFile parse(std::string_view text);

    // Reads `path` (a file of `owners`, reached without a link); a missing file gives an empty document
    // and true. False (and an empty document) when the file cannot be read, is refused or is too large.
    bool load(const std::string& path, FileOwners owners = FileOwners::kRunningUser);

    // Writes the whole text to a temporary file beside `path`, then renames it over `path`. An existing
    // file keeps its mode; a new one gets `newFileMode`.
    bool save(const std::string& path, mode_t newFileMode = 0644) const;

    std::string text() const;

    bool hasSection(std::string_view section) const;
    bool hasValue(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
                      std::string_view defaultValue = {}) const;
    std::vector<std::string> sections() const;
    std::vector<std::pair<std::string, std::string>> values(std::string_view section) const;

    // Adds the section when missing. False when the names or the value cannot be stored in an INI line
    // (line breaks, "=" in a key, "]" in a section, an empty key or section).
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool addSection(std::string_view section);
    void removeValue(std::string_view section, std::string_view key);
    void removeSection(std::string_view section);

  private:
    struct Range {
        size_t header;
        size_t end;
    };
    // The first section of that name: its header line and one past its last line.
    bool findSection(std::string_view section, Range& range) const;
    // The line of the first matching key in the range, or npos.
    size_t findKey(const Range& range, std::string_view key) const;

    std::vector<std::string> lines_;
    std::string lineEnd_ = "\n";
    bool bom_ = false;
};

// One value of a file, as the private-profile read does: `defaultValue` when the file, section or key is
// missing.
std::string readIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue = {});

// Reads the file (a missing one is empty), sets the value and saves it atomically. Calls within the
// process are serialised so no write is lost.
bool writeIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

}  // namespace utility
