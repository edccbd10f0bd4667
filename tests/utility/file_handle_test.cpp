/*
 * Tests FileHandle's open modes, reads, writes, truncation and move, and MappedFile's view of a
 * whole file, each test in a fresh temporary home. One handle is reopened across modes, sometimes
 * without a close in between, so each open must replace whatever the handle held before.
 */
#include "utility/file_handle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/utility/test_support.h"
#include "utility/mapped_file.h"

using namespace utility;
using utility_test::readText;
using utility_test::writeText;

namespace {

class FileHandleTest : public ::testing::Test {
  protected:
    utility_test::TempHome home_;
};

TEST_F(FileHandleTest, OpenModes) {
    FileHandle file;
    EXPECT_FALSE(file.isValid());
    file.close();  // closing an invalid handle does nothing
    EXPECT_FALSE(file.openForRead(home_.path("missing")));
    EXPECT_FALSE(file.openForUpdate(home_.path("missing"), false));
    // The home folder is a directory, which openForRead refuses.
    EXPECT_FALSE(file.openForRead(home_.root()));

    // true lets openForUpdate create the missing file; the call with false above failed on it.
    ASSERT_TRUE(file.openForUpdate(home_.path("data"), true));
    EXPECT_TRUE(file.write("hello", 5));
    file.close();
    ASSERT_TRUE(file.openForRead(home_.path("data")));
    EXPECT_EQ(file.size(), 5u);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    // The first read took all five bytes, so a second read at the end gives 0.
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(file.write("x", 1));  // read only

    ASSERT_TRUE(file.openForUpdate(home_.path("data"), false));
    EXPECT_TRUE(file.seekToEnd());
    EXPECT_TRUE(file.write(" world", 6));
    file.close();
    EXPECT_EQ(readText(home_.path("data")), "hello world");

    ASSERT_TRUE(file.create(home_.path("data")));
    EXPECT_FALSE(file.seekToEnd());  // emptied: the end is position 0
    file.close();
    EXPECT_EQ(readText(home_.path("data")), "");
}

TEST_F(FileHandleTest, MovedHandleOwnsTheFile) {
    FileHandle first;
    ASSERT_TRUE(first.create(home_.path("f")));
    FileHandle second = std::move(first);
    EXPECT_FALSE(first.isValid());
    EXPECT_TRUE(second.write("ab", 2));
}

TEST_F(FileHandleTest, MappedFileViewsTheWholeFile) {
    const std::string content(100000, 'm');
    writeText(home_.path("big"), content + "end");
    MappedFile mapped;
    ASSERT_TRUE(mapped.open(home_.path("big")));
    ASSERT_EQ(mapped.size(), content.size() + 3);
    EXPECT_EQ(std::memcmp(mapped.data() + content.size(), "end", 3), 0);
    mapped.close();
    // A second close of a closed mapping must do no harm.
    mapped.close();
    EXPECT_EQ(mapped.size(), 0u);
    EXPECT_EQ(mapped.data(), nullptr);
}

TEST_F(FileHandleTest, MappedFileOfAnEmptyFileHasNoView) {
    writeText(home_.path("empty"), "");
    MappedFile mapped;
    EXPECT_TRUE(mapped.open(home_.path("empty")));
    EXPECT_EQ(mapped.size(), 0u);
    // An empty file opens successfully but has no view, since a zero-length mapping can't be made.
    EXPECT_EQ(mapped.data(), nullptr);
    EXPECT_FALSE(mapped.open(home_.path("missing")));
    EXPECT_FALSE(mapped.open(home_.root()));
}

}  // namespace
