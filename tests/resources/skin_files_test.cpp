/*
 * Tests how SkinFiles resolves a name. Relative names look in an in-memory archive table, with
 * backslashes read as slashes. A skin folder found beside the program overrides the table file by
 * file. Absolute paths are read straight from disk. Each test starts from the two-entry table set
 * in SetUp.
 */
#include "ui/resources/skin_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "standin/services/harness/temp_folder.h"
#include "tests/resources/byte_text.h"

namespace ui::resources {
namespace {

using resources_test::bytesOf;
using resources_test::textOf;
using standin::TempFolder;

class SkinFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SkinFileTable table;
        table["common9/btn_sure_normal.png"] = bytesOf("archive sure");
        table["mainframe.xml"] = bytesOf("archive layout");
        files.setTable(std::move(table));
    }

    TempFolder program;
    SkinFiles files;
};

// Lookup keeps case, so Common9 misses, and an empty name finds nothing.
TEST_F(SkinFilesTest, BackslashNamesFindArchiveEntries) {
    EXPECT_EQ(textOf(*files.read("common9\\btn_sure_normal.png")), "archive sure");
    EXPECT_EQ(textOf(*files.read("common9/btn_sure_normal.png")), "archive sure");
    EXPECT_FALSE(files.read("Common9\\btn_sure_normal.png"));
    EXPECT_FALSE(files.read(""));
}

// A non-empty file in the folder wins over the archive. An empty file falls back to the archive
// entry. A file found only in the folder is still returned.
TEST_F(SkinFilesTest, SkinFolderOverridesFileByFileButNotWithEmptyFiles) {
    program.write("skin/common9/btn_sure_normal.png", "folder sure");
    program.write("skin/mainframe.xml", "");
    program.write("skin/only_here.xml", "folder only");
    // A FIFO in the folder would block the open for ever: it does not count, as an empty file.
    ASSERT_EQ(mkfifo(program.file("skin/fifo.xml").c_str(), 0600), 0);
    files.setSkinFolder(findSkinFolder(program.slashed()));
    // The folder is returned as the program folder plus "skin/", ending in a slash.
    ASSERT_EQ(files.skinFolder(), program.slashed() + "skin/");

    EXPECT_EQ(textOf(*files.read("common9\\btn_sure_normal.png")), "folder sure");
    EXPECT_EQ(textOf(*files.read("mainframe.xml")), "archive layout");
    EXPECT_EQ(textOf(*files.read("only_here.xml")), "folder only");
    EXPECT_FALSE(files.read("missing.png"));
    EXPECT_FALSE(files.read("fifo.xml"));
}

// Absolute names skip both the table and the skin folder, and a missing file gives an empty
// result.
TEST_F(SkinFilesTest, AbsoluteNamesAreReadFromDisk) {
    const std::string file = program.write("icon.png", "icon bytes");
    EXPECT_EQ(textOf(*files.read(file)), "icon bytes");
    EXPECT_FALSE(files.read(program.slashed() + "none.png"));
}

// Both a missing skin entry and a regular file named skin give an empty string.
TEST_F(SkinFilesTest, NoSkinFolderWithoutADirectory) {
    EXPECT_EQ(findSkinFolder(program.slashed()), "");
    program.write("skin", "a file, not a folder");
    EXPECT_EQ(findSkinFolder(program.slashed()), "");
}

}  // namespace
}  // namespace ui::resources
