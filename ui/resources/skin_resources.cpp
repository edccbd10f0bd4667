/*
 * Holds the process-wide SkinResources. init fills, in order, the colours, the language code, the
 * skin folder and the archive table, then the text table read through those files. Text lookups
 * use the shared table first and then the language bundle. The free functions all reach the single
 * instance that skinResources creates on first use.
 */
#include "ui/resources/skin_resources.h"

#include "base/log/log.h"

namespace ui::resources {
namespace {

// An id longer than this is cut to its first 127 bytes, both for the lookup and for the entry that
// may be added.
constexpr size_t kMaxIdLength = 127;

}  // namespace

void SkinResources::init(const std::string& programFolder, std::span<const std::uint8_t> archive) {
    init(programFolder, findSkinFolder(programFolder), archive);
}

void SkinResources::init(const std::string& programFolder, const std::string& skinFolder,
                         std::span<const std::uint8_t> archive) {
    init(programFolder, skinFolder, archive.size(), extractSkinArchive(archive));
}

void SkinResources::init(const std::string& programFolder, const std::string& skinFolder,
                         std::size_t archiveBytes, SkinFileTable archiveFiles) {
    if (colors_.loadColorsIni(programFolder + "colors.ini")) {
        LOGP("colors.ini loaded, %zu colors", colors_.entries().size());
    }
    languageCode_ = kUiLanguageCode;
    files_.setSkinFolder(skinFolder);
    if (!files_.skinFolder().empty()) {
        LOGP("skin folder %s", files_.skinFolder().c_str());
    }
    files_.setTable(std::move(archiveFiles));
    LOGP("skin archive %zu bytes, %zu files", archiveBytes, files_.table().size());
    // The reader goes through files_, so the folder and the table must be set before this line.
    texts_ = loadTextTable(programFolder, languageCode_,
                           [this](const std::string& name) { return files_.read(name); });
    LOGP("language %s, %zu texts", languageCode_.c_str(), texts_.size());
}

std::string SkinResources::resolveText(const std::string& text) const {
    if (text.size() < 2 || text[0] != '@') {
        return text;
    }
    const auto found = texts_.find(text.substr(1));
    return found == texts_.end() ? text : found->second;
}

std::string SkinResources::textById(std::string_view id) {
    const std::string key(id.substr(0, kMaxIdLength));
    if (const auto found = texts_.find(key); found != texts_.end()) {
        return found->second;
    }
    if (auto bundled = bundle_.find(key)) {
        return *bundled;
    }
    // Storing the id as its own text means later calls, and resolveText("@" + id), return it
    // without asking the bundle.
    texts_.emplace(key, key);
    return key;
}

SkinResources& skinResources() {
    static SkinResources resources;
    return resources;
}

std::optional<std::vector<std::uint8_t>> readSkinFile(const std::string& name) {
    return skinResources().readFile(name);
}

std::string textById(std::string_view id) {
    return skinResources().textById(id);
}

}  // namespace ui::resources
