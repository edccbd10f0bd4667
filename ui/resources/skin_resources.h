#pragma once
// The skin's files, texts and colours, held once for the process and filled by start-up before any
// window exists. Every skin read of the program goes through `readSkinFile`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/resources/color_table.h"
#include "ui/resources/language_bundle.h"
#include "ui/resources/skin_archive_reader.h"
#include "ui/resources/skin_files.h"
#include "ui/resources/text_table.h"

namespace ui::resources {

inline constexpr char kUiLanguageCode[] = "zh_CN";

class SkinResources {
  public:
    // The initialisation steps in order: colours ("colors.ini" beside the program), the UI language, the
    // skin folder, the archive, the shared text table. `programFolder` ends with "/".
    void init(const std::string& programFolder, std::span<const std::uint8_t> archive);
    // The same with the skin folder given ("" for none, else ending with "/") instead of looked for.
    void init(const std::string& programFolder, const std::string& skinFolder,
              std::span<const std::uint8_t> archive);
    // The same with the archive (of `archiveBytes`) already unpacked.
    void init(const std::string& programFolder, const std::string& skinFolder, std::size_t archiveBytes,
              SkinFileTable archiveFiles);

    std::optional<std::vector<std::uint8_t>> readFile(const std::string& name) const {
        return files_.read(name);
    }
    // "@key" shows the shared text of key; "@" alone or an unknown key shows the text as written.
    std::string resolveText(const std::string& text) const;
    // The shared text of id, else the bundle's; an id found in neither is added to the shared table as
    // its own text and returned.
    std::string textById(std::string_view id);

    const SkinFiles& files() const { return files_; }
    const TextMap& texts() const { return texts_; }
    const std::string& languageCode() const { return languageCode_; }
    const ColorTable& colors() const { return colors_; }
    LanguageBundle& bundle() { return bundle_; }

  private:
    SkinFiles files_;
    TextMap texts_;
    LanguageBundle bundle_;
    ColorTable colors_;
    std::string languageCode_;
};

// The process's resources (window thread only).
SkinResources& skinResources();

std::optional<std::vector<std::uint8_t>> readSkinFile(const std::string& name);
std::string textById(std::string_view id);

}  // namespace ui::resources
