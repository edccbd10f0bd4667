/*
 * Tests the colour table's seven built-in entries, its lookup by position, and its rebuild from a
 * colors.ini file. Entries are kept as hex text and read as numbers when looked up. A load that
 * fails leaves the table as it was.
 */
#include "ui/resources/color_table.h"

#include <gtest/gtest.h>

#include "standin/services/harness/temp_folder.h"

namespace ui::resources {
namespace {

TEST(ColorTableTest, DefaultsAndPositionsOutsideTheTable) {
    const ColorTable table;
    EXPECT_EQ(table.entries().size(), 7u);
    EXPECT_EQ(table.colorAt(0), 0xFF1F1F29u);
    EXPECT_EQ(table.colorAt(3), 0xFF36363Du);
    EXPECT_EQ(table.colorAt(4), 0xFF28282Eu);
    EXPECT_EQ(table.colorAt(6), 0xFF3A3A3Eu);
    // Positions past the last entry, and negative ones, read as 0 rather than failing.
    EXPECT_EQ(table.colorAt(7), 0u);
    EXPECT_EQ(table.colorAt(-1), 0u);
}

TEST(ColorTableTest, ColorsIniRebuildsTheTableWithItsOwnDefaults) {
    standin::TempFolder folder;
    // The [Setting] section and the MAINTOOLBAR key both match in any case, and spaces around "="
    // are allowed. The empty content value and the keys that are absent take the defaults that
    // loading uses, which differ from the built-in table (position 3 here is not the built-in
    // value). Keys under [other] are not taken.
    const std::string ini = folder.write("colors.ini",
                                         "[Setting]\r\n"
                                         "MAINTOOLBAR = FF112233\r\n"
                                         "content=\r\n"
                                         "setupBottomBar=80ABCDEF\r\n"
                                         "[other]\r\n"
                                         "mainContent=FF000000\r\n");
    ColorTable table;
    ASSERT_TRUE(table.loadColorsIni(ini));
    EXPECT_EQ(table.entries(), (std::vector<std::string>{"FF112233", "FF20203A", "FF1F1F39", "FF23232C",
                                                         "FF17171F", "FF20203A", "80ABCDEF"}));
    EXPECT_EQ(table.colorAt(0), 0xFF112233u);
    EXPECT_EQ(table.colorAt(6), 0x80ABCDEFu);
}

TEST(ColorTableTest, MissingColorsIniKeepsTheTable) {
    standin::TempFolder folder;
    ColorTable table;
    // A missing file returns false and keeps the built-in colours.
    EXPECT_FALSE(table.loadColorsIni(folder.file("colors.ini")));
    EXPECT_EQ(table.colorAt(0), 0xFF1F1F29u);
}

TEST(ColorTableTest, EntriesThatAreNotNumbersGiveTheirLeadingDigits) {
    standin::TempFolder folder;
    ColorTable table;
    // Here toolbar fills position 3 and content fills position 4. "zz" has no leading hex digit
    // and so reads as 0, while "FFx" reads as 0xFF.
    ASSERT_TRUE(table.loadColorsIni(folder.write("colors.ini", "[setting]\ntoolbar=zz\ncontent=FFx\n")));
    EXPECT_EQ(table.colorAt(3), 0u);
    EXPECT_EQ(table.colorAt(4), 0xFFu);
}

}  // namespace
}  // namespace ui::resources
