/*
 * Checks the telemetry a run left against a fixed catalogue of event keys and their own members.
 * ownMembers strips the common members first, so each row lists only what is particular to its
 * event, and expectMembersOf then demands the same number of members and a whole-string regex
 * match for each one. expectEveryEventInCatalogue looks each received event up by key, in any
 * order. expectCatalogueRows first compares the exact key sequence and only then checks members
 * row by row, by index.
 */
#include "tests/e2e/event_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace e2e_test {
namespace {

// Members every event may carry; ownMembers drops them, so catalogue rows never list them.
const std::set<std::string> kCommonMembers = {"mnq_version", "downloader_version", "mnq_mac", "device_id",
                                              "openid"};

// Every event the program reports, with its own members.
const std::vector<CatalogueRow>& catalogue() {
    // Built once on the first call as a function-local static. Patterns are matched whole, so ".+"
    // needs at least one character while ".*" also accepts an empty value.
    static const std::vector<CatalogueRow> rows = {
        {"start_download", {{"ext_field", ".+"}}},
        {"user_cancel",
         {{"cancel_reason", "normal|downloading|installed|win_xp|win_32"},
          {"timing", "UN_DL|DL_ING|DL_DONE"}}},
        {"downloader_start_install", {}},
        {"downloader_start_install_fail", {{"failure_reason", "path_error|space_notEnough"}}},
        {"downloader_start_install_success", {}},
        {"download_success", {}},
        {"download_fail", {{"failure_reason", "-?[0-9]+_-?[0-9]+"}, {"fail_url", ".*"}}},
        {"start_install", {}},
        {"downloader_install_fail",
         {{"failure_reason",
           "errorcode_-?[0-9]+|runerror_[0-9]+|runerror_unknow[12]|runerror_timeout|no_path"},
          {"fail_url", ".*"}}},
        {"complete_install", {}},
        {"call_mnq", {}},
        {"downloader_jump", {{"link_address", "https?://.+"}}},
        {"downloader_no_vt_mr5_display", {{"motherboard_brand", ".*"}, {"motherboard_name", ".*"}}},
        {"downloader_no_vt_mr5_click_mr5", {}},
        {"downloader_no_vt_mr5_click_mr9", {}},
        {"downloader_no_vt_mr5_click_close", {}},
        {"downloader_exit", {{"failure_reason", "downloading"}, {"fail_url", ".*"}}},
    };
    return rows;
}

std::map<std::string, std::string> ownMembers(const standin::ReceivedEvent& event) {
    std::map<std::string, std::string> own;
    for (const auto& [name, value] : event.members) {
        if (!kCommonMembers.contains(name))
            own[name] = value;
    }
    return own;
}

// Exactly the row's members, each matching its pattern.
void expectMembersOf(const standin::ReceivedEvent& event, const CatalogueRow& row) {
    std::map<std::string, std::string> own = ownMembers(event);
    std::string names;
    for (const auto& member : own)
        names += " " + member.first;
    // Comparing the count as well as each name makes extra members fail: own {a, b, c} against row
    // {a, b} gives 3 against 2 even though both names are present.
    EXPECT_EQ(own.size(), row.members.size()) << "members:" << names;
    for (const auto& [name, pattern] : row.members) {
        EXPECT_TRUE(own.contains(name)) << "no \"" << name << "\"; members:" << names;
        // A missing member is reported once by the line above, not a second time as a mismatch
        // against an empty value.
        if (own.contains(name)) {
            // The regex is compiled anew for each member; a malformed pattern throws
            // std::regex_error.
            EXPECT_TRUE(std::regex_match(own[name], std::regex(pattern)))
                << name << " = \"" << own[name] << "\"";
        }
    }
}

// Keys joined by single spaces with no leading space, so two lists give equal strings when they
// hold the same keys in the same order.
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

void expectEveryEventInCatalogue(const std::vector<standin::ReceivedEvent>& received) {
    for (const standin::ReceivedEvent& event : received) {
        SCOPED_TRACE(event.key);
        const auto row = std::find_if(catalogue().begin(), catalogue().end(),
                                      [&](const CatalogueRow& known) { return known.key == event.key; });
        if (row == catalogue().end())
            ADD_FAILURE() << "an event outside the catalogue";
        else
            expectMembersOf(event, *row);
    }
}

void expectCatalogueRows(const std::vector<standin::ReceivedEvent>& received,
                         const std::vector<CatalogueRow>& rows, const std::string& openId) {
    // ASSERT returns at once on a mismatch, so the loop below only indexes received[i] once both
    // lists name the same keys in order.
    ASSERT_EQ(keysOf(received), keysOf(rows)) << "the events received differ from the catalogue's rows";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        // The player version is left out while it is unknown; the others are always there.
        for (const char* name : {"downloader_version", "mnq_mac", "device_id", "openid"})
            EXPECT_TRUE(received[i].members.contains(name)) << name;
        // A missing openid compares as "", which gives an equality failure instead of an exception
        // from at().
        EXPECT_EQ(received[i].members.count("openid") ? received[i].members.at("openid") : "", openId);
        expectMembersOf(received[i], rows[i]);
    }
}

}  // namespace e2e_test
