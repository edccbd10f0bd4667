#pragma once
// The indexed colour table that skin controls name by position ("bkcolorIndex").

#include <cstdint>
#include <string>
#include <vector>

namespace ui::resources {

class ColorTable {
  public:
    // The built-in colours: positions 0-6.
    ColorTable();

    // Rebuilds the table from the "setting" section of a "colors.ini" file; a key that is missing or empty
    // takes its default. False (table unchanged) when the file does not exist.
    bool loadColorsIni(const std::string& path);

    // 0xAARRGGBB at a position; 0 outside the table or for an entry that is not a hexadecimal number.
    std::uint32_t colorAt(int index) const;
    const std::vector<std::string>& entries() const { return entries_; }

  private:
    std::vector<std::string> entries_;
};

}  // namespace ui::resources
