/*
 * Tests AtomicFile, writeFileAtomically and the own-file readers in a temporary home. The home has
 * an out/ folder to write in and an elsewhere/ folder holding a victim file that links point at.
 * The atomic writer must leave the target untouched until commit, replace links instead of writing
 * through them, keep the mode of a replaced file and leave no temporary file on failure.
 * readOwnFileCapped runs through a table that pairs each refused kind of path with its errno and
 * its expected log line.
 */
#include "utility/atomic_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"
#include "utility/own_file.h"

using namespace utility;
using utility_test::readText;
using utility_test::writeText;

namespace {

// Lists a folder's entries except . and ..; a folder that can't be opened gives an empty list.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = dir ? ::readdir(dir) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    if (dir)
        ::closedir(dir);
    return names;
}

// Uses lstat, so a link reports its own type; if the call fails, the zeroed struct gives mode 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir(home_.path("out").c_str(), 0700);
        ::mkdir(home_.path("elsewhere").c_str(), 0700);
        writeText(victim_, "victim");
    }
    std::string out(const std::string& name) const { return home_.path("out/" + name); }

    utility_test::TempHome home_;
    const std::string victim_ = home_.path("elsewhere/victim");
};

// The target shows either the old file or the whole new one; nothing of a dropped file stays.
TEST_F(AtomicFileTest, TargetChangesOnlyOnCommit) {
    writeText(out("file"), "old");
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(out("file"), 0644));
        ASSERT_TRUE(file.write("new "));
        ASSERT_TRUE(file.write(std::string_view("bytes")));
        EXPECT_EQ(readText(out("file")), "old");
        // Two entries: the target and the uncommitted temporary file beside it.
        EXPECT_EQ(namesIn(home_.path("out")).size(), 2u);
    }
    // The handle left scope without a commit, so its temporary file is gone and the old content
    // stays.
    EXPECT_EQ(readText(out("file")), "old");
    EXPECT_EQ(namesIn(home_.path("out")), std::vector<std::string>{"file"});

    AtomicFile file;
    ASSERT_TRUE(file.open(out("file"), 0644));
    ASSERT_TRUE(file.write("new bytes"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readText(out("file")), "new bytes");
    EXPECT_EQ(namesIn(home_.path("out")), std::vector<std::string>{"file"});
    EXPECT_FALSE(file.commit());  // once only
}

TEST_F(AtomicFileTest, ALinkAtTheTargetIsReplacedNeverFollowed) {
    ASSERT_EQ(::symlink(victim_.c_str(), out("link").c_str()), 0);
    ASSERT_EQ(::symlink(home_.path("elsewhere/absent").c_str(), out("dangling").c_str()), 0);
    // Both a link to an existing file and a dangling link must end as a regular file with the new
    // bytes; the file one pointed at stays unchanged, and the one the other named is never
    // created.
    for (const char* name : {"link", "dangling"}) {
        ASSERT_TRUE(writeFileAtomically(out(name), "mine", 0600)) << name;
        EXPECT_TRUE(S_ISREG(modeOf(out(name)))) << name;
        EXPECT_EQ(readText(out(name)), "mine") << name;
    }
    EXPECT_EQ(readText(victim_), "victim");
    EXPECT_FALSE(::access(home_.path("elsewhere/absent").c_str(), F_OK) == 0);
}

TEST_F(AtomicFileTest, ModeOfTheReplacedFileElseTheNewOne) {
    writeText(out("kept"), "x");
    ::chmod(out("kept").c_str(), 0640);
    ::umask(077);
    // With umask 077, a mode taken through the umask would lose its group and other bits, so the
    // 0640 and 0755 checked below show that the umask does not shape the result.
    ASSERT_TRUE(writeFileAtomically(out("kept"), "y", 0600));
    ASSERT_TRUE(writeFileAtomically(out("fresh"), "y", 0755));
    ::umask(022);
    // The existing file keeps 0640 even though 0600 was asked for.
    EXPECT_EQ(modeOf(out("kept")) & 07777, 0640u);
    EXPECT_EQ(modeOf(out("fresh")) & 07777, 0755u);
}

TEST_F(AtomicFileTest, FailuresLeaveNothingBehind) {
    AtomicFile file;
    EXPECT_FALSE(file.open(home_.path("missing/file"), 0644));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file.write("x"));
    EXPECT_FALSE(file.commit());
    // A folder at the target: the rename fails and the temporary file goes.
    ::mkdir(out("folder").c_str(), 0700);
    writeText(out("folder/inside"), "");
    // A non-empty folder can't be replaced by rename, so the write fails, and only the folder is
    // left in out/.
    EXPECT_FALSE(writeFileAtomically(out("folder"), "x", 0644));
    EXPECT_EQ(namesIn(home_.path("out")), std::vector<std::string>{"folder"});
}

// Files from folders another process could write: only the user's own regular files, never through a
// link, and every refusal logged.
TEST_F(AtomicFileTest, OwnFilesOnlyAreRead) {
    writeText(out("mine"), "mine");
    writeText(out("big"), std::string(100, 'b'));
    ASSERT_EQ(::symlink(victim_.c_str(), out("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(out("fifo").c_str(), 0600), 0);
    ::mkdir(out("folder").c_str(), 0700);
    // Another owner's file: made here when this test runs as root, else one of root's.
    std::string foreign = "/etc/passwd";
    // As root, a file is made and given uid and gid 65534 so that another user owns it; otherwise
    // the root-owned /etc/passwd serves.
    if (::geteuid() == 0) {
        writeText(out("foreign"), "foreign");
        ASSERT_EQ(::chown(out("foreign").c_str(), 65534, 65534), 0);
        foreign = out("foreign");
    }
    const struct {
        std::string path;
        int error;
        const char* why;
    } cases[] = {
        {out("mine"), 0, nullptr},
        {out("missing"), ENOENT, nullptr},
        {out("link"), ELOOP, "a link"},
        {out("fifo"), EINVAL, "not a regular file"},
        {out("folder"), EISDIR, "a folder"},
        {foreign, EPERM, "owned by uid"},
        {out("big"), EFBIG, "larger than 99 bytes"},
    };
    for (const auto& c : cases) {
        standin::LogCapture log;
        const FileRead read = readOwnFileCapped(c.path, 99);
        EXPECT_EQ(read.error, c.error) << c.path;
        EXPECT_EQ(read.bytes, c.error == 0 ? "mine" : "") << c.path;
        // The refusal line is expected only for cases with a reason; a missing file fails with
        // ENOENT and logs nothing.
        const std::string refusal = "refused to read [ " + c.path + " ]: " + (c.why ? c.why : "");
        EXPECT_EQ(log.contains(refusal), c.why != nullptr) << c.path;
    }
    // With kRunningUserOrRoot, a root-owned file is accepted; when the test runs as root, the
    // foreign file belongs to another uid and is still refused.
    EXPECT_EQ(readOwnFileCapped(foreign, 1 << 20, FileOwners::kRunningUserOrRoot).ok(), ::geteuid() != 0);
    // openOwnFileStream applies the same rule and returns null for the link.
    EXPECT_NE(openOwnFileStream(out("mine")), nullptr);
    EXPECT_EQ(openOwnFileStream(out("link")), nullptr);
}

}  // namespace
