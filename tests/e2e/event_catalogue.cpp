#include "tests/e2e/event_catalogue.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace e2e_test {
namespace {

const std::set<std::string> kCommonMembers = {"mnq_version", "downloader_version", "mnq_mac", "device_id",
                                              "openid"};

std::string keysOf(const std::vector<standin::ReceivedEvent>& events) {
    std::string keys;
    for (const auto& event : events)
        keys += (keys.empty() ? "" : " ") + event.key;
    return keys;
}

std::string keysOf(const std::vector<CatalogueRow>& rows) {
    std::string keys;
    for (const auto& row : rows)
        keys += (keys.empty() ? "" : " ") + row.key;
    return keys;
}

}  // namespace

void expectCatalogueRows(const std::vector<standin::ReceivedEvent>& received,
                         const std::vector<CatalogueRow>& rows, const std::string& openId) {
    ASSERT_EQ(keysOf(received), keysOf(rows)) << "the events received differ from the catalogue's rows";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        std::map<std::string, std::string> own;
        for (const auto& [name, value] : received[i].members) {
            if (!kCommonMembers.contains(name))
                own[name] = value;
        }
        // The player version is left out while it is unknown; the others are always there.
        for (const char* name : {"downloader_version", "mnq_mac", "device_id", "openid"})
            EXPECT_TRUE(received[i].members.contains(name)) << name;
        EXPECT_EQ(received[i].members.count("openid") ? received[i].members.at("openid") : "", openId);
        ASSERT_EQ(own.size(), rows[i].members.size()) << "members other than the catalogue's";
        for (const auto& [name, pattern] : rows[i].members) {
            ASSERT_TRUE(own.contains(name)) << name;
            EXPECT_TRUE(std::regex_match(own[name], std::regex(pattern)))
                << name << " = \"" << own[name] << "\"";
        }
    }
}

}  // namespace e2e_test
