/*
 * Tests queryBaseBoard, which reads the board product or maker from files in a given folder and
 * appends each value to a vector. It covers trimming and length limits, and the negative codes
 * returned for a bad query number or missing files.
 */
#include "config/mainboard.h"

#include <gtest/gtest.h>

#include "tests/support/private_home.h"

namespace {

TEST(Mainboard, ReadsProductAndMakerLikeTheQuery) {
    test_support::PrivateHome home;
    const std::string dmi = home.root() + "/dmi";
    home.write("dmi/board_name", "B550 AORUS ELITE\n");
    home.write("dmi/board_vendor", std::string(200, 'v') + "\n");

    std::vector<std::string> values;
    // 1 means one value was appended to values.
    EXPECT_EQ(queryBaseBoard(kBoardProductQuery, values, 1, dmi), 1);
    EXPECT_EQ(queryBaseBoard(kBoardManufacturerQuery, values, 1, dmi), 1);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], "B550 AORUS ELITE");
    // The trailing newline is dropped, and a 200-character maker is cut to 127 characters.
    EXPECT_EQ(values[1], std::string(127, 'v'));

    home.write("dmi/board_name", "\n");
    // A file holding only a newline returns 0 and appends nothing.
    EXPECT_EQ(queryBaseBoard(kBoardProductQuery, values, 1, dmi), 0);
    EXPECT_EQ(values.size(), 2u);
}

TEST(Mainboard, ReturnCodesForEachFailure) {
    test_support::PrivateHome home;
    const std::string dmi = home.root() + "/dmi";
    std::vector<std::string> values;
    // Query numbers outside the accepted range, such as 11 and -1, give -1.
    EXPECT_EQ(queryBaseBoard(11, values, 1, dmi), -1);
    EXPECT_EQ(queryBaseBoard(-1, values, 1, dmi), -1);
    EXPECT_EQ(queryBaseBoard(kBoardProductQuery, values, 1, dmi), -2);
    home.write("dmi/board_vendor", "Maker\n");
    // After board_vendor is written, a missing product file gives -3 instead of -2, and query 0
    // gives -3 too; no call in this test appends a value.
    EXPECT_EQ(queryBaseBoard(kBoardProductQuery, values, 1, dmi), -3);
    EXPECT_EQ(queryBaseBoard(0, values, 1, dmi), -3);
    EXPECT_TRUE(values.empty());
}

}  // namespace
