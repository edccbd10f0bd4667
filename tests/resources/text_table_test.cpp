/*
 * Tests parseTextTable and loadTextTable. Each parse case runs as one parameterised test named
 * after the case, giving the raw text, the wanted language code, whether a table should result,
 * and the id-to-text map expected. Load tests give loadTextTable a program folder and a reader
 * lambda for the skin's copy, to show which source wins and when the result is empty.
 */
#include "ui/resources/text_table.h"

#include <gtest/gtest.h>

#include "standin/services/harness/temp_folder.h"
#include "tests/resources/byte_text.h"

namespace ui::resources {
namespace {

using resources_test::bytesOf;
using standin::TempFolder;

// The code row must read language_code and the name row language_name in column 2. Language
// columns start at the third cell, so here zh_CN's texts are the fifth cell of each line.
const std::string kHeader =
    "Code\tlanguage_code\ten_US\tzh_TW\tzh_CN\r\n"
    "Language\tlanguage_name\tEnglish\t繁體中文\t简体中文\r\n";

struct ParseCase {
    const char* name;
    std::string data;
    std::string language;
    bool loads;
    TextMap expected;
};

// Lets gtest print only the case name when a case fails, instead of dumping the whole struct.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class TextTableParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TextTableParseTest, Parses) {
    const ParseCase& c = GetParam();
    const auto texts = parseTextTable(c.data, c.language);
    ASSERT_EQ(texts.has_value(), c.loads);
    if (texts) {
        EXPECT_EQ(*texts, c.expected);
    }
}

// One byte past the 512 cell limit, and exactly at it.
const std::string kLongCell(513, 'x');
const std::string kFullCell(512, 'y');
// 256 characters outside the basic plane need 512 UTF-16 units; one more is too many.
std::string astral(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\xF0\x9F\x98\x80";
    }
    return text;
}

// Rules shown by the cases: an unknown language code falls back to the first language column, and
// matching is case-sensitive, so zh_cn falls back too. A line without the chosen cell is skipped,
// for example when a trailing tab adds no cell. An empty inner cell still holds its place. A later
// duplicate id replaces the earlier one. An overlong cell is kept as empty text. A NUL ends
// parsing but keeps earlier lines, and any header fault gives no table.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTableParseTest,
    ::testing::Values(
        ParseCase{"ChosenColumn",
                  kHeader + "Label\tprompt\tPrompt\t提示\t提示CN\r\n",
                  "zh_CN",
                  true,
                  {{"prompt", "提示CN"}}},
        ParseCase{"UnknownCodeTakesFirstLanguage",
                  kHeader + "Label\tprompt\tPrompt\tA\tB\r\n",
                  "fr_FR",
                  true,
                  {{"prompt", "Prompt"}}},
        ParseCase{"ShortLineSkipped",
                  kHeader + "Label\tprompt\tPrompt\r\nLabel\tok\ta\tb\tc\r\n",
                  "zh_CN",
                  true,
                  {{"ok", "c"}}},
        ParseCase{"LaterLineReplaces",
                  kHeader + "L\tk\ta\tb\tfirst\nL\tk\ta\tb\tsecond\n",
                  "zh_CN",
                  true,
                  {{"k", "second"}}},
        ParseCase{"LoneCrAndLfEndLines",
                  "Code\tlanguage_code\ten_US\rLanguage\tlanguage_name\tEnglish\nL\tk\tv",
                  "en_US",
                  true,
                  {{"k", "v"}}},
        ParseCase{"EmptyAndTabOnlyLinesYieldNothing",
                  kHeader + "\r\n\t\t\r\n\r\nL\tk\ta\tb\tc\r\n",
                  "zh_CN",
                  true,
                  {{"k", "c"}}},
        ParseCase{"LeadingTabsAreSkipped", kHeader + "\t\tL\tk\ta\tb\tc\r\n", "zh_CN", true, {{"k", "c"}}},
        ParseCase{"TrailingTabAddsNoCell", kHeader + "L\tk\ta\tb\t\r\n", "zh_CN", true, {}},
        ParseCase{"EmptyCellInside", kHeader + "L\tk\ta\t\tc\r\n", "zh_CN", true, {{"k", "c"}}},
        ParseCase{"OverlongCellBecomesEmpty",
                  kHeader + "L\tk\ta\tb\t" + kLongCell + "\r\nL\tj\ta\tb\t" + kFullCell,
                  "zh_CN",
                  true,
                  {{"k", ""}, {"j", kFullCell}}},
        ParseCase{"CellLimitCountsUtf16Units",
                  kHeader + "L\tk\ta\tb\t" + astral(256) + "\r\nL\tj\ta\tb\t" + astral(256) + "z",
                  "zh_CN",
                  true,
                  {{"k", astral(256)}, {"j", ""}}},
        ParseCase{"NulStopsParsing",
                  kHeader + "L\tk\ta\tb\tc\r\n" + std::string(1, '\0') + "L\tj\ta\tb\td\r\n",
                  "zh_CN",
                  true,
                  {{"k", "c"}}},
        ParseCase{"BadCodeRow",
                  "Code\tlanguage\ten_US\r\nLanguage\tlanguage_name\tEnglish\r\nL\tk\tv\r\n",
                  "en_US",
                  false,
                  {}},
        ParseCase{"BadNameRow",
                  "Code\tlanguage_code\ten_US\r\nLanguage\tname\tEnglish\r\nL\tk\tv\r\n",
                  "en_US",
                  false,
                  {}},
        ParseCase{"OneRowOnly", "Code\tlanguage_code\ten_US\r\n", "en_US", false, {}},
        ParseCase{"HeaderCutByNul",
                  std::string("Code\tlanguage_code\ten_US\r\n") + '\0' + "Language\tlanguage_name\tEnglish",
                  "en_US",
                  false,
                  {}},
        ParseCase{"CodeRowCellMatchesExactly", kHeader + "L\tk\ta\tb\tc\r\n", "zh_cn", true, {{"k", "a"}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

class TextTableLoadTest : public ::testing::Test {
  protected:
    // The reader answers only "multi_language.tsv". It copies bytes into the lambda, so it stays
    // usable after skinWith returns.
    SkinReader skinWith(std::string bytes) {
        return [bytes](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
            if (name != "multi_language.tsv") {
                return std::nullopt;
            }
            return bytesOf(bytes);
        };
    }

    TempFolder program;
    const std::string skinTable = kHeader + "L\tk\ta\tb\tfrom skin\r\n";
};

TEST_F(TextTableLoadTest, FileBesideProgramWins) {
    program.write("multi_language.tsv", kHeader + "L\tk\ta\tb\tbeside\r\n");
    EXPECT_EQ(loadTextTable(program.slashed(), "zh_CN", skinWith(skinTable)), (TextMap{{"k", "beside"}}));
}

TEST_F(TextTableLoadTest, SkinTableWhenNoneBesideProgram) {
    EXPECT_EQ(loadTextTable(program.slashed(), "zh_CN", skinWith(skinTable)), (TextMap{{"k", "from skin"}}));
}

// A file beside the program that exists but yields nothing, whether empty or one byte over
// kMaxTextTableFileSize, gives an empty map with no fallback to the skin copy. At exactly the
// limit it parses, since the padding newlines only add empty lines.
TEST_F(TextTableLoadTest, UnusableFileBesideProgramHasNoFallback) {
    program.write("multi_language.tsv", "");
    EXPECT_TRUE(loadTextTable(program.slashed(), "zh_CN", skinWith(skinTable)).empty());

    std::string huge = kHeader + "L\tk\ta\tb\tbig\r\n";
    huge.resize(kMaxTextTableFileSize + 1, '\n');
    program.write("multi_language.tsv", huge);
    EXPECT_TRUE(loadTextTable(program.slashed(), "zh_CN", skinWith(skinTable)).empty());

    huge.resize(kMaxTextTableFileSize);
    program.write("multi_language.tsv", huge);
    EXPECT_EQ(loadTextTable(program.slashed(), "zh_CN", skinWith(skinTable)), (TextMap{{"k", "big"}}));
}

// A skin copy of ten bytes or fewer, or no copy at all, gives an empty map.
TEST_F(TextTableLoadTest, SkinTableOfTenBytesOrLessIsIgnored) {
    EXPECT_TRUE(loadTextTable(program.slashed(), "zh_CN", skinWith("0123456789")).empty());
    EXPECT_TRUE(loadTextTable(program.slashed(), "zh_CN", [](const std::string&) {
                    return std::optional<std::vector<std::uint8_t>>();
                }).empty());
}

}  // namespace
}  // namespace ui::resources
