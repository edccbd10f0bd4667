// The program as users start it: as themselves, or as root through sudo or pkexec. Whichever way, the run
// is the user's: the player runs as them, their home holds nothing of root's, root's home gets nothing.
// Root is the subject here, so these tests run as root and make a user of their own.

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/e2e_fixture.h"

extern char** environ;

namespace e2e_test {
namespace {

namespace fs = std::filesystem;
using standin::StartAs;

// Runs a command to its end; its exit status, or -1.
int run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A user made for one test, with a home under `parent`; removed again with the object.
class ThrowawayUser {
  public:
    explicit ThrowawayUser(const fs::path& parent) {
        static int made = 0;
        name_ = "mrt" + std::to_string(::getpid()) + "n" + std::to_string(made++);
        home_ = parent / name_;
        if (run({"useradd", "--no-create-home", "--home-dir", home_.string(), "--shell", "/bin/sh",
                 "--user-group", name_}) != 0)
            return;
        created_ = true;
        const passwd* entry = ::getpwnam(name_.c_str());
        if (!entry || ::mkdir(home_.c_str(), 0700) != 0 ||
            ::chown(home_.c_str(), entry->pw_uid, entry->pw_gid) != 0)
            return;
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
    }
    ~ThrowawayUser() {
        // Every process of the user has been ended by now; the group goes with the user.
        if (created_) {
            EXPECT_EQ(run({"userdel", "--force", name_}), 0) << "cannot remove user " << name_;
        }
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    bool ready() const { return uid_ != 0; }
    const std::string& name() const { return name_; }
    const fs::path& home() const { return home_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

  private:
    std::string name_;
    fs::path home_;
    bool created_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// Entries under `folder` (itself included) owned by root, links not followed.
std::vector<std::string> ownedByRoot(const fs::path& folder) {
    std::vector<std::string> found;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && st.st_uid == 0)
        found.push_back(folder.string());
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (::lstat(it->path().c_str(), &st) == 0 && st.st_uid == 0)
            found.push_back(it->path().string());
    }
    return found;
}

bool isEmptyFolder(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

class StartedByUser : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        // The user reaches their home and the job's folder below this one.
        fs::permissions(folder->path(),
                        fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        user = std::make_unique<ThrowawayUser>(folder->path());
        ASSERT_TRUE(user->ready()) << "cannot make a user of this test";
    }
    void TearDown() override {
        EndToEndTest::TearDown();
        user.reset();
    }

    std::unique_ptr<ThrowawayUser> user;
};

struct Start {
    const char* name;
    StartAs startAs;
    // The log line of the drop; "" when the program never was root.
    const char* dropped;
};

void PrintTo(const Start& start, std::ostream* out) {
    *out << start.name;
}

class StartedByUserTable : public StartedByUser, public ::testing::WithParamInterface<Start> {};

TEST_P(StartedByUserTable, TheWholeRunIsTheUsers) {
    prepare({.customGameJson = standin::kCustomGame, .startAs = GetParam().startAs, .user = user->name()});
    ASSERT_EQ(standin::completeRun(*job, left()), "");

    const std::vector<unsigned long> uids(4, user->uid()), gids(4, user->gid());
    const auto player = job->playerProcess();
    ASSERT_TRUE(player) << "the player does not run";
    EXPECT_EQ(player->uids, uids);
    EXPECT_EQ(player->gids, gids);
    EXPECT_EQ(player->groups, std::vector<unsigned long>{user->gid()});
    EXPECT_EQ(player->effectiveCaps, "0000000000000000");
    EXPECT_EQ(player->permittedCaps, "0000000000000000");
    EXPECT_NE(standin::describeRun(*job).find("player process: uid=" + std::to_string(user->uid()) +
                                              " gid=" + std::to_string(user->gid()) +
                                              " home=" + user->home().string() + "\n"),
              std::string::npos);

    EXPECT_EQ(job->installFolder().rfind(user->home().string() + "/", 0), 0u) << job->installFolder();
    EXPECT_FALSE(job->launchers().empty()) << "no launcher on " << user->home().string() << "/Desktop";
    EXPECT_EQ(ownedByRoot(user->home()), std::vector<std::string>{});
    if (GetParam().startAs != StartAs::User && GetParam().startAs != StartAs::SudoKeepingEnvironment) {
        EXPECT_TRUE(isEmptyFolder(job->rootHome())) << "root's home got something";
    }

    const std::string dropped = GetParam().dropped;
    if (dropped.empty())
        EXPECT_EQ(job->programLog().find("dropped root"), std::string::npos);
    else
        EXPECT_NE(
            job->programLog().find("dropped root to uid " + std::to_string(user->uid()) + " " + dropped),
            std::string::npos)
            << job->programLog();
}

INSTANTIATE_TEST_SUITE_P(Starts, StartedByUserTable,
                         ::testing::Values(Start{"DirectlyAsTheUser", StartAs::User, ""},
                                           Start{"ThroughSudo", StartAs::Sudo, "(sudo)"},
                                           Start{"ThroughSudoKeepingHome", StartAs::SudoKeepingEnvironment,
                                                 "(sudo)"},
                                           Start{"ThroughPkexec", StartAs::Pkexec, "(pkexec)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Named by sudo, a user the program cannot become ends the program before it does anything as root.
TEST_F(StartedByUser, AFailedDropEndsTheProgram) {
    uid_t unknown = user->uid() + 1;
    while (::getpwuid(unknown))
        ++unknown;
    struct Case {
        const char* name;
        std::vector<std::string> launcher;
        std::vector<std::string> environment;
        const char* message;
    };
    const Case cases[] = {
        {"no right to change ids",
         {"setpriv", "--bounding-set", "-setuid,-setgid", "--"},
         {},
         "cannot become user"},
        {"no such user", {}, {"SUDO_UID=" + std::to_string(unknown)}, "no user has the uid"},
    };
    for (const Case& c : cases) {
        prepare({.environment = c.environment,
                 .customGameJson = standin::kCustomGame,
                 .startAs = StartAs::Sudo,
                 .user = user->name(),
                 .launcher = c.launcher});
        start();
        EXPECT_EQ(exitStatus(), 1) << c.name;
        EXPECT_NE(job->programOutput().find(c.message), std::string::npos)
            << c.name << ": " << job->programOutput();
        EXPECT_TRUE(isEmptyFolder(job->rootHome())) << c.name;
        EXPECT_FALSE(fs::exists(user->home() / ".local/share/downloader")) << c.name;
        job.reset();
        fs::remove_all(folder->path() / "run");
    }
}

}  // namespace
}  // namespace e2e_test
