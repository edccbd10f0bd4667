/*
 * Tests SkinResources texts built from a table written into a temporary program folder and a
 * string bundle loaded after init. The table and bundle both define MsgBox_error, so the order in
 * which sources answer can be seen. A separate test shows whether the program folder or its skin
 * subfolder supplies the table and colors.ini.
 */
#include <gtest/gtest.h>

#include "standin/services/harness/temp_folder.h"
#include "ui/resources/skin_resources.h"

namespace ui::resources {
namespace {

using standin::TempFolder;

class SkinTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program.write("multi_language.tsv",
                      "Code\tlanguage_code\ten_US\tzh_CN\r\n"
                      "Language\tlanguage_name\tEnglish\t简体中文\r\n"
                      "Label\tprompt\tPrompt\t提示\r\n"
                      "Label\tMsgBox_error\tError\t错误(table)\r\n");
        resources.init(program.slashed(), {});
        ASSERT_TRUE(resources.bundle().load(
            R"(<StringBundle ver="100"><String id="MsgBox_error">Error</String><String id="Label_choice_path">请选择安装路径</String></StringBundle>)"));
    }

    TempFolder program;
    SkinResources resources;
};

TEST_F(SkinTextsTest, AtTextsResolveThroughTheSharedTable) {
    EXPECT_EQ(resources.resolveText("@prompt"), "提示");
    // A bare @ and an unknown @ key come back unchanged. Text without @ is returned as it is, even
    // when it names a table key.
    EXPECT_EQ(resources.resolveText("@"), "@");
    EXPECT_EQ(resources.resolveText("@unknown_key"), "@unknown_key");
    EXPECT_EQ(resources.resolveText("prompt"), "prompt");
    EXPECT_EQ(resources.resolveText(""), "");
}

TEST_F(SkinTextsTest, TextByIdPrefersTableThenBundleThenTheIdItself) {
    EXPECT_EQ(resources.textById("MsgBox_error"), "错误(table)");
    EXPECT_EQ(resources.textById("Label_choice_path"), "请选择安装路径");
    // An answer from the bundle is not stored in texts(). An unknown id is stored as its own text,
    // after which "@no_such_id" resolves to the bare id instead of staying unchanged as
    // "@unknown_key" did.
    EXPECT_EQ(resources.texts().count("Label_choice_path"), 0u);

    EXPECT_EQ(resources.textById("no_such_id"), "no_such_id");
    ASSERT_EQ(resources.texts().count("no_such_id"), 1u);
    EXPECT_EQ(resources.resolveText("@no_such_id"), "no_such_id");
    EXPECT_EQ(resources.textById("no_such_id"), "no_such_id");
}

TEST_F(SkinTextsTest, LongIdsAreCutTo127Characters) {
    const std::string id(200, 'a');
    // The 200-character id is cut to 127 characters before lookup, and the cut id is the key that
    // gets stored.
    EXPECT_EQ(resources.textById(id), std::string(127, 'a'));
    EXPECT_EQ(resources.texts().count(std::string(127, 'a')), 1u);
}

TEST_F(SkinTextsTest, InitSetsLanguageAndKeepsDefaultColours) {
    EXPECT_EQ(resources.languageCode(), "zh_CN");
    // With no skin subfolder, skinFolder is empty and colour slot 3 keeps its built-in value.
    EXPECT_EQ(resources.files().skinFolder(), "");
    EXPECT_EQ(resources.colors().colorAt(3), 0xFF36363Du);
}

// The skin folder overrides archive files, but the text table beside the program is read from the program
// folder itself; only without it does the skin folder's copy count. colors.ini sits beside the program too.
TEST(SkinResourcesInitTest, ProgramFolderFilesAndTheSkinFolder) {
    // Only the skin subfolder has a table at first, so its text is used. colors.ini beside the
    // program still beats the skin folder's copy.
    TempFolder program;
    const std::string header = "Code\tlanguage_code\tzh_CN\r\nLanguage\tlanguage_name\t简体中文\r\n";
    program.write("skin/multi_language.tsv", header + "Label\tprompt\tfrom skin folder\r\n");
    program.write("skin/colors.ini", "[setting]\ntoolbar=FF010203\n");
    program.write("colors.ini", "[setting]\ntoolbar=FF0A0B0C\n");

    SkinResources fromSkinFolder;
    fromSkinFolder.init(program.slashed(), {});
    EXPECT_EQ(fromSkinFolder.files().skinFolder(), program.slashed() + "skin/");
    EXPECT_EQ(fromSkinFolder.resolveText("@prompt"), "from skin folder");
    EXPECT_EQ(fromSkinFolder.colors().colorAt(3), 0xFF0A0B0Cu);

    program.write("multi_language.tsv", header + "Label\tprompt\tbeside the program\r\n");
    SkinResources besideProgram;
    besideProgram.init(program.slashed(), {});
    EXPECT_EQ(besideProgram.resolveText("@prompt"), "beside the program");
}

}  // namespace
}  // namespace ui::resources
