/*
 * Parses an XML string bundle into an id-to-text map, and reads bundle files through the skin with
 * retries. The file reader never touches a LanguageBundle: it hands each text to the caller's
 * loader, and a false return from that loader counts as a failed attempt.
 */
#include "ui/resources/language_bundle.h"

#include <pugixml.hpp>

#include <cerrno>
#include <thread>

#include "base/log/log.h"
#include "ui/resources/skin_resources.h"
#include "ui/resources/text_table.h"

namespace ui::resources {

// Entries merge into the existing map, which is never cleared. Only element children named
// "String" with both a non-empty id and non-empty text are kept, and the root's own name is not
// checked. The logged length is in UTF-16 units.
bool LanguageBundle::load(std::string_view text) {
    const int length = static_cast<int>(utf16Length(text));
    LOGP("load language length %d", length);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        LOGP("language load from string error. length:%d, error:%d", length, static_cast<int>(parsed.status));
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (!root) {
        LOGP("load language error. root is null");
        return false;
    }
    for (const pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element || std::string_view(child.name()) != "String") {
            continue;
        }
        const std::string id = child.attribute("id").value();
        const std::string content = child.text().get();
        if (!id.empty() && !content.empty()) {
            texts_[id] = content;
        }
    }
    return true;
}

std::optional<std::string> LanguageBundle::find(const std::string& id) const {
    const auto found = texts_.find(id);
    if (found == texts_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool loadLanguageBundleFile(const std::string& path,
                            const std::function<bool(std::string_view)>& loadLanguage) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        LOGP("load language %s", path.c_str());
        // Reset so that the logged errno comes from this read and not from an earlier call.
        errno = 0;
        const auto bytes = readSkinFile(path);
        if (!bytes) {
            LOGP("get resource error. %d", errno);
        } else {
            std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            // With no NUL, find returns npos and substr keeps the whole text.
            text = text.substr(0, text.find('\0'));
            if (loadLanguage(text)) {
                return true;
            }
        }
        // Yields after every failed attempt, the last one included.
        std::this_thread::yield();
    }
    return false;
}

}  // namespace ui::resources
