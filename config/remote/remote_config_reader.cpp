/*
 * Parses the remote player configuration JSON. The "mnq5" record is refreshed first, then the
 * active record is filled from the entry chosen by the edition type. readEntry copies only the
 * four string fields and skips an entry that is missing or not an object. On Windows 7,
 * win7Package builds a fixed record from the download host.
 */
#include "config/remote/remote_config_reader.h"

#include "config/edition.h"
#include "utility/json/json_reader.h"

namespace config::remote {
namespace {

void readEntry(const rapidjson::Value& root, const char* member, PlayerConfig& record) {
    const auto entry = root.FindMember(member);
    if (entry == root.MemberEnd() || !entry->value.IsObject())
        return;
    utility::json::readString(entry->value, "ver", record.ver);
    utility::json::readString(entry->value, "vershow", record.vershow);
    utility::json::readString(entry->value, "url", record.url);
    utility::json::readString(entry->value, "url_spare", record.url_spare);
}

// The package that Windows 7 keeps for the editions that no longer run there.
PlayerConfig win7Package(const std::string& downloadHost) {
    const std::string url = downloadHost + "/download/orvelle9/mrinst_9.2.3.2.exe";
    return {"0900020302", "9.2.3.2", url, url};
}

}  // namespace

bool readPlayerConfig(const std::string& document, const ReadContext& context, PlayerConfig& active,
                      PlayerConfig& mirelo5) {
    rapidjson::Document root;
    if (!utility::json::parseJson(document, root) || !root.IsObject())
        return false;
    // Read before the switch, so the kMirelo5 case copies the freshly read values rather than
    // stale ones.
    readEntry(root, "mnq5", mirelo5);
    switch (context.editionType) {
        case kMirelo4:
            readEntry(root, "mnq4", active);
            break;
        case kMirelo64:
            readEntry(root, "mnq64", active);
            break;
        case kMirelo5x64:
            readEntry(root, "mnq5(64)", active);
            break;
        case kMirelo5:
            active = mirelo5;
            break;
        case kMirelo9:
            // On Windows 7 the document's entry for these editions is not read at all.
            if (context.win7)
                active = win7Package(context.downloadHost);
            else
                readEntry(root, "mnq9", active);
            break;
        case kMirelo14:
            if (context.win7)
                active = win7Package(context.downloadHost);
            else
                readEntry(root, "mnq14", active);
            break;
        // Any edition number not listed above reads the plain "mnq" entry.
        default:
            readEntry(root, "mnq", active);
            break;
    }
    // True even when the edition's entry was absent; the active record then keeps its earlier
    // fields.
    return true;
}

}  // namespace config::remote
