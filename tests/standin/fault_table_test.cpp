/*
 * Checks the per-path faults of standin::FaultTable, set from single JSON objects or loaded from a
 * file holding an array: which faults a take uses up, how a loaded file merges with earlier
 * faults, and which fields are refused.
 */
#include "standin/services/fault_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "standin/services/harness/temp_folder.h"

namespace {

TEST(FaultTableTest, OnlyFaultsThatAnswerInTheRoutesPlaceCountRequests) {
    standin::FaultTable table;
    table.setFromJson(R"({"path": "/drop", "dropAfter": 10, "times": 1})");
    table.setFromJson(R"({"path": "/status", "status": 500, "times": 2})");
    // dropAfter keeps answering on all three takes despite times 1, while a status fault with
    // times 2 is spent after two takes, after which status reads 0.
    for (int request = 0; request < 3; ++request)
        EXPECT_EQ(table.take("/drop").dropAfter, 10) << request;
    EXPECT_EQ(table.take("/status").status, 500);
    EXPECT_EQ(table.take("/status").status, 500);
    EXPECT_EQ(table.take("/status").status, 0);
}

TEST(FaultTableTest, LoadedFileReplacesFaultsOfTheSamePath) {
    standin::TempFolder temp;
    const std::string file =
        temp.write("faults.json", R"([{"path": "/a", "status": 503}, {"path": "/b", "ignoreRange": true}])");
    standin::FaultTable table;
    table.setFromJson(R"({"path": "/a", "status": 404})");
    ASSERT_TRUE(table.loadFile(file));
    EXPECT_EQ(table.find("/a").status, 503);
    EXPECT_TRUE(table.find("/b").ignoreRange);
}

TEST(FaultTableTest, FileChangesAreCountedAndMalformedFaultsRefused) {
    standin::FaultTable table;
    // A rateLimit beyond 32-bit range must be kept whole.
    ASSERT_TRUE(table.setFromJson(R"({"path": "/p", "changeFile": 1, "rateLimit": 5000000000})"));
    EXPECT_EQ(table.find("/p").rateLimit, 5000000000LL);
    // A changeFile of 1 is consumed by a single takeFileChange, and a path with no fault gives
    // false.
    EXPECT_TRUE(table.takeFileChange("/p"));
    EXPECT_FALSE(table.takeFileChange("/p"));
    EXPECT_FALSE(table.takeFileChange("/other"));
    // A string where a number belongs and an unknown field are both refused.
    for (const char* bad : {R"({"path": "/p", "stallAfter": "x"})", R"({"path": "/p", "wrongRange": 1})"})
        EXPECT_FALSE(table.setFromJson(bad)) << bad;
}

}  // namespace
