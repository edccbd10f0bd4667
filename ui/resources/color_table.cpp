/*
 * Holds colour strings by position and parses one into a 32-bit value on request. The constructor
 * fills seven defaults. loadColorsIni replaces them all, taking keys in kIniColors order so that
 * each key lands on a fixed index.
 */
#include "ui/resources/color_table.h"

#include <sys/stat.h>

#include <cctype>

#include "utility/ini_file.h"

namespace ui::resources {
namespace {

constexpr size_t kMaxValueLength = 1023;

struct IniColor {
    const char* key;
    const char* fallback;
};

constexpr IniColor kIniColors[] = {
    {"mainToolbar", "FF06061F"},    {"mainContent", "FF20203A"}, {"mainToolbarPopup", "FF1F1F39"},
    {"toolbar", "FF23232C"},        {"content", "FF17171F"},     {"setupLeftBar", "FF20203A"},
    {"setupBottomBar", "FF36364D"},
};

}  // namespace

// These built-in values are not the same as kIniColors' fallbacks; they apply only until an INI
// file loads.
ColorTable::ColorTable()
    : entries_{"FF1F1F29", "FF20203A", "FF21212E", "FF36363D", "FF28282E", "FF36363D", "FF3A3A3E"} {}

// The path must stat as a regular file, and the INI loader applies an owner rule. The table is
// cleared only after both pass, so any failure leaves it as it was.
bool ColorTable::loadColorsIni(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    utility::IniFile ini;
    if (!ini.load(path, utility::FileOwners::kRunningUserOrRoot))
        return false;
    entries_.clear();
    for (const IniColor& color : kIniColors) {
        std::string value = ini.value("setting", color.key).substr(0, kMaxValueLength);
        entries_.push_back(value.empty() ? color.fallback : value);
    }
    return true;
}

std::uint32_t ColorTable::colorAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
        return 0;
    }
    // Leading hexadecimal digits, as the system's own number parse reads them; eight digits at most.
    std::uint32_t value = 0;
    const std::string& text = entries_[static_cast<size_t>(index)];
    // Parsing stops at eight digits or the first non-hex character: "1Ag" gives 0x1A, and text
    // starting with a non-hex character gives 0.
    for (size_t i = 0; i < text.size() && i < 8 && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

}  // namespace ui::resources
