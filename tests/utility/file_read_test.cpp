/*
 * Tests the descriptor owner UniqueFd, the capped whole-file reader, the choice ownExecutablePath
 * makes between the running binary and an AppImage, and MappedFile on files that can't be mapped.
 * readFileCapped runs through a table in which every refusal returns empty bytes along with its
 * errno.
 */
#include "utility/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/utility/test_support.h"
#include "utility/mapped_file.h"
#include "utility/unique_fd.h"

using namespace utility;
using utility_test::readText;
using utility_test::writeText;

namespace {

class FileReadTest : public ::testing::Test {
  protected:
    utility_test::TempHome home_;
};

TEST_F(FileReadTest, DescriptorOwnerClosesAndMoves) {
    UniqueFd first = openRegularFile(home_.path("data"), O_RDWR | O_CREAT);
    ASSERT_TRUE(first);
    const int raw = first.get();
    UniqueFd second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_TRUE(writeFull(second.get(), "hello", 5));
    second.reset();
    // fcntl fails on the old number once its owner has closed it, as long as nothing reopened that
    // number in between.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);  // closed with its owner
    EXPECT_EQ(readText(home_.path("data")), "hello");
}

// Every file from the user's folders is read through this one reader: never blocking, regular files
// only, capped.
TEST_F(FileReadTest, WholeFileUpToTheCap) {
    writeText(home_.path("five"), "12345");
    ASSERT_EQ(::mkfifo(home_.path("fifo").c_str(), 0600), 0);
    ::mkdir(home_.path("folder").c_str(), 0700);
    // A cap equal to the size reads the file, and one byte less gives EFBIG instead of a cut-off
    // read; /dev/zero is refused as not regular instead of being read without end.
    const struct {
        std::string name;
        size_t cap;
        int error;
        std::string bytes;
    } cases[] = {
        {"five", 5, 0, "12345"}, {"five", 4, EFBIG, ""},    {"missing", 5, ENOENT, ""},
        {"fifo", 5, EINVAL, ""}, {"folder", 5, EISDIR, ""}, {"/dev/zero", 5, EINVAL, ""},
    };
    for (const auto& c : cases) {
        // A name that starts with / is used as it stands; the others lie under the temporary home.
        const FileRead read = readFileCapped(c.name[0] == '/' ? c.name : home_.path(c.name), c.cap);
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
    }
}

TEST_F(FileReadTest, OwnExecutablePathFollowsTheAppImageRule) {
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string exe = self;
    const std::string folder = exe.substr(0, exe.rfind('/'));
    ::unsetenv("APPIMAGE");
    // Without APPIMAGE, the path is the target of /proc/self/exe.
    EXPECT_EQ(ownExecutablePath(), exe);
    ::setenv("APPIMAGE", "/home/u/mirelo9_com.example.game_10086_x.AppImage", 1);
    ::setenv("APPDIR", "/elsewhere", 1);
    EXPECT_EQ(ownExecutablePath(), exe);  // not running from the image's mount
    ::setenv("APPDIR", folder.c_str(), 1);
    // Once APPDIR is the folder of the running binary, APPIMAGE is taken as the executable's path.
    EXPECT_EQ(ownExecutablePath(), "/home/u/mirelo9_com.example.game_10086_x.AppImage");
    ::unsetenv("APPIMAGE");
    ::unsetenv("APPDIR");
}

TEST_F(FileReadTest, MappedFileViewsTheWholeFile) {
    const std::string content(100000, 'm');
    writeText(home_.path("big"), content + "end");
    writeText(home_.path("empty"), "");
    ASSERT_EQ(::mkfifo(home_.path("fifo").c_str(), 0600), 0);
    MappedFile mapped;
    ASSERT_TRUE(mapped.open(home_.path("big")));
    ASSERT_EQ(mapped.size(), content.size() + 3);
    EXPECT_EQ(std::memcmp(mapped.data() + content.size(), "end", 3), 0);
    mapped.close();
    mapped.close();
    EXPECT_EQ(mapped.data(), nullptr);
    EXPECT_TRUE(mapped.open(home_.path("empty")));
    EXPECT_EQ(mapped.data(), nullptr);
    EXPECT_FALSE(mapped.open(home_.path("missing")));
    // A FIFO can't be mapped and must fail, as must the home directory.
    EXPECT_FALSE(mapped.open(home_.path("fifo")));
    EXPECT_FALSE(mapped.open(home_.root()));
}

}  // namespace
