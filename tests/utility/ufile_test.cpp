/*
 * Tests the ufile helpers on real files inside a TempHome: folder creation and removal, moves with
 * and without the replace, copy and write-through flags, name and extension parsing, XDG-based
 * folder lookup, file size, and the checks that a runtime or private folder is a real folder owned
 * by this user with mode 0700. Many failures are also expected as exact lines in the captured log,
 * including the errno value.
 */
#include "utility/ufile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"

using namespace utility;
using utility_test::readText;
using utility_test::writeText;

namespace {

// Each test gets a fresh temporary home and log capture; home_ is declared first, so it is built
// before the capture and destroyed after it.
class UfileTest : public ::testing::Test {
  protected:
    utility_test::TempHome home_;
    standin::LogCapture log_;
};

TEST_F(UfileTest, MakeDirCreatesParentsAndAcceptsExistingFolder) {
    const std::string deep = home_.path("a/b/c");
    EXPECT_TRUE(ufile::makeDir(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // A trailing slash on a folder that already exists still counts as success.
    EXPECT_TRUE(ufile::makeDir(deep + "/"));
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(UfileTest, MakeDirFailsBelowAFileAndLogs) {
    writeText(home_.path("file"), "x");
    EXPECT_FALSE(ufile::makeDir(home_.path("file/sub")));
    EXPECT_FALSE(ufile::makeDir(""));
    // 20 is ENOTDIR on Linux: a regular file sits where a folder is needed.
    EXPECT_TRUE(log_.contains("utility::ufile::makeDir: make dir failed! error = 20."));
}

TEST_F(UfileTest, MoveFileKeepsAnExistingTargetUnlessAskedToReplace) {
    writeText(home_.path("from"), "new");
    writeText(home_.path("to"), "old");
    // Without kMoveReplaceExisting an existing target is kept and the move fails with 17, EEXIST.
    EXPECT_FALSE(ufile::moveFile(home_.path("from"), home_.path("to"), 0));
    EXPECT_EQ(readText(home_.path("to")), "old");
    EXPECT_TRUE(log_.contains("move file from [ " + home_.path("from") + " ] to [ " + home_.path("to") +
                              " ] flag = 0 failed! error = 17."));
    EXPECT_TRUE(ufile::moveFile(home_.path("from"), home_.path("to"),
                                ufile::kMoveReplaceExisting | ufile::kMoveWriteThrough));
    EXPECT_EQ(readText(home_.path("to")), "new");
    EXPECT_FALSE(ufile::exists(home_.path("from")));
}

TEST_F(UfileTest, MoveFileAcrossFileSystemsNeedsCopyAllowed) {
    // /dev/shm is a tmpfs on every Linux; skip where it is the same file system as /tmp.
    struct stat tmp {
    }, shm{};
    // Equal st_dev values mean both paths are on one file system, where a plain rename would work
    // and the test would prove nothing.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home_.root().c_str(), &tmp) != 0 || tmp.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system";
    const std::string target = "/dev/shm/mr_utility_move_" + std::to_string(::getpid());
    writeText(home_.path("from"), "payload");
    // A rename across devices fails, so only kMoveCopyAllowed lets the move finish, and the source
    // is gone afterwards.
    EXPECT_FALSE(ufile::moveFile(home_.path("from"), target, 0));
    EXPECT_TRUE(ufile::moveFile(home_.path("from"), target, ufile::kMoveCopyAllowed));
    EXPECT_EQ(readText(target), "payload");
    EXPECT_FALSE(ufile::exists(home_.path("from")));
    ::unlink(target.c_str());
}

TEST_F(UfileTest, RemoveFileLogsFailure) {
    writeText(home_.path("f"), "x");
    EXPECT_TRUE(ufile::removeFile(home_.path("f")));
    // The second call finds nothing to remove and logs errno 2, ENOENT.
    EXPECT_FALSE(ufile::removeFile(home_.path("f")));
    EXPECT_TRUE(log_.contains("removeFile file from [ " + home_.path("f") + " ] error = 2."));
}

TEST_F(UfileTest, RemoveDirRemovesTheTreeButNotWhatLinksPointTo) {
    const std::string outside = home_.path("outside");
    ufile::makeDir(outside);
    writeText(outside + "/keep", "x");
    ufile::makeDir(home_.path("tree/sub/deeper"));
    writeText(home_.path("tree/a"), "1");
    writeText(home_.path("tree/sub/b"), "2");
    writeText(home_.path("tree/sub/deeper/.hidden"), "3");
    // The link points outside the tree; removeDir must delete the link itself and leave
    // outside/keep in place.
    ASSERT_EQ(::symlink(outside.c_str(), home_.path("tree/sub/link").c_str()), 0);

    EXPECT_TRUE(ufile::removeDir(home_.path("tree")));
    EXPECT_FALSE(ufile::exists(home_.path("tree")));
    EXPECT_TRUE(ufile::exists(outside + "/keep"));
}

TEST_F(UfileTest, RemoveDirOfMissingFolderLogs) {
    EXPECT_FALSE(ufile::removeDir(home_.path("none")));
    EXPECT_TRUE(log_.contains("utility::ufile::removeDir: RemoveDirectory error = 2"));
}

TEST(UfileNames, BaseName) {
    struct Case {
        const char* path;
        bool keep;
        const char* expected;
    } cases[] = {
        {"/home/u/setup.tar.gz", true, "setup.tar.gz"},
        {"/home/u/setup.tar.gz", false, "setup.tar"},
        {"C:\\dir\\file.exe", false, "file"},
        {"/dir/", true, ""},
        {"plain.txt", true, ""},
        {"/a.b/noext", false, "noext"},
        {"", false, ""},
    };
    // The table shows that a backslash also splits components, that a path ending in a separator
    // or holding none gives an empty name, and that dropping the extension cuts only after the
    // last dot of the last component.
    for (const auto& c : cases)
        EXPECT_EQ(ufile::getBaseName(c.path, c.keep), c.expected) << c.path;
}

TEST(UfileNames, ExtensionComesFromTheLastComponentOnly) {
    EXPECT_EQ(ufile::getExtension("/x/file.TXT"), ".TXT");
    EXPECT_EQ(ufile::getExtension("archive.tar.gz"), ".gz");
    EXPECT_EQ(ufile::getExtension("/x.d/file"), "");
    EXPECT_EQ(ufile::getExtension("noext"), "");
    // A trailing dot counts as an empty extension and returns just the dot.
    EXPECT_EQ(ufile::getExtension("dot."), ".");
}

TEST_F(UfileTest, AppDataFolderFollowsXdgDataHome) {
    EXPECT_EQ(ufile::getAppDataDir(), home_.path("data"));
    EXPECT_EQ(ufile::getAppDataDirWithSlash(), home_.path("data/"));
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    // A relative XDG_DATA_HOME is ignored like an unset one, and the folder falls back to HOME
    // plus .local/share.
    EXPECT_EQ(ufile::getAppDataDir(), home_.path(".local/share"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ufile::getAppDataDirWithSlash(), home_.path(".local/share/"));
}

TEST(UfileExe, ExeDirHoldsThisTest) {
    const std::string dir = ufile::getExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(ufile::exists(dir + "utility_ufile_test"));
}

TEST_F(UfileTest, FileSize) {
    // Starting at 99 shows that success overwrites size; the failing calls on a missing path and
    // on a folder leave the last value, 5.
    std::uint64_t size = 99;
    writeText(home_.path("empty"), "");
    writeText(home_.path("five"), "12345");
    EXPECT_TRUE(ufile::getFileSize(home_.path("empty"), size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(ufile::getFileSize(home_.path("five"), size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(ufile::getFileSize(home_.path("missing"), size));
    EXPECT_FALSE(ufile::getFileSize(home_.root(), size));
    EXPECT_EQ(size, 5u);
}

TEST_F(UfileTest, RuntimeDirAcceptsOnlyAPrivateFolder) {
    const std::string good = home_.path("run");
    ASSERT_EQ(::mkdir(good.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", good.c_str(), 1);
    EXPECT_EQ(ufile::runtimeDir(), good);

    const std::string fallback = "/tmp/mirelo-" + std::to_string(::getuid());
    ::chmod(good.c_str(), 0755);
    // Widening the folder to 0755 makes it unacceptable, so runtimeDir falls back to
    // /tmp/mirelo-<uid> and logs why.
    EXPECT_EQ(ufile::runtimeDir(), fallback);
    EXPECT_TRUE(log_.contains("runtime folder [ " + good + " ] is not private to this user"));

    const std::string link = home_.path("runlink");
    ::chmod(good.c_str(), 0700);
    ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
    ::setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
    // A symlink to an acceptable folder is still refused, as is the relative path below.
    EXPECT_EQ(ufile::runtimeDir(), fallback);

    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(ufile::runtimeDir(), fallback);
    struct stat st {};
    // lstat, not stat, so the fallback must be a real folder with mode 0700 rather than a link to
    // one.
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unsetenv("XDG_RUNTIME_DIR");
}

// Whatever another user leaves at the shared name, the copy still gets a private folder of its own.
TEST_F(UfileTest, SquattedSharedRuntimeFolderFallsBackToTheCacheFolder) {
    const std::string name = "mirelo-" + std::to_string(::getuid());
    const std::string cache = home_.path("cache/deeper");
    const std::string mine = cache + "/" + name;
    const struct {
        const char* what;
        std::function<void(const std::string&)> squat;
    } cases[] = {
        {"plain file", [](const std::string& path) { writeText(path, ""); }},
        {"symlink",
         [this](const std::string& path) {
             ::mkdir(home_.path("target").c_str(), 0700);
             ::symlink(home_.path("target").c_str(), path.c_str());
         }},
        {"wrong mode",
         [](const std::string& path) { ::mkdir(path.c_str(), 0777), ::chmod(path.c_str(), 0777); }},
        {"another owner",
         [](const std::string& path) {
             ::mkdir(path.c_str(), 0700);
             if (::chown(path.c_str(), 65534, 65534) != 0)
                 ::chmod(path.c_str(), 0755);  // not root: a wrong mode stands in
         }},
    };
    for (const auto& c : cases) {
        // Each case squats its own shared folder while the cache folder is common, so later cases
        // find mine already made by the first.
        const std::string shared = home_.path(std::string("tmp-") + c.what);
        ::mkdir(shared.c_str(), 0777);
        c.squat(shared + "/" + name);
        EXPECT_EQ(ufile::privateRuntimeFolder("", shared, cache), mine) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ::chmod(mine.c_str(), 0755);
    // With the cache copy widened to 0755 as well, no private folder is left and the result is
    // empty; a relative cache folder is refused outright.
    EXPECT_EQ(ufile::privateRuntimeFolder("", home_.path("tmp-plain file"), cache), "");
    EXPECT_EQ(ufile::privateRuntimeFolder("", home_.path("tmp-plain file"), "relative"), "");
}

TEST_F(UfileTest, PrivateDirIsCreatedOrNarrowedForTheUserAlone) {
    const std::string fresh = home_.path("data/downloader/");
    const std::string old = home_.path("old");
    ::mkdir(old.c_str(), 0755);
    writeText(home_.path("file"), "");
    // Covers a new folder whose parent is also missing and an existing 0755 folder that must be
    // narrowed to 0700.
    for (const std::string& folder : {fresh, old}) {
        ASSERT_TRUE(ufile::makePrivateDir(folder)) << folder;
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // A path held by a regular file cannot become a folder.
    EXPECT_FALSE(ufile::makePrivateDir(home_.path("file")));
}

}  // namespace
