#pragma once
// The downloader's own language bundle ("language/downloader_<code>.xml"): a "StringBundle" root whose
// "String" children map an id to a text. It only supplies texts the shared table lacks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ui::resources {

class LanguageBundle {
  public:
    // Parses the bundle text (UTF-8) and adds its "String" entries, a later id replacing an earlier one;
    // false when the text is not XML or has no root element.
    bool load(std::string_view text);
    std::optional<std::string> find(const std::string& id) const;
    bool empty() const { return texts_.empty(); }

  private:
    std::unordered_map<std::string, std::string> texts_;
};

// Reads `path` through the skin up to three times and hands the text (up to its first NUL) to
// `loadLanguage` until it accepts one; false when every attempt failed.
bool loadLanguageBundleFile(const std::string& path,
                            const std::function<bool(std::string_view)>& loadLanguage);

}  // namespace ui::resources
