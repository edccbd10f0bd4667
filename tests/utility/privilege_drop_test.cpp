/*
 * Tests planDrop, which uses the real uid, the environment and a password lookup to decide whether
 * to stay, drop to the invoking user or refuse. It also tests dropToInvokingUser, which carries
 * out the drop. The planDrop cases pass a map as the environment and a lookup that knows one user
 * with a home and one without. A plan's environment is a list of changes, where a value sets a
 * variable and an empty optional unsets it. The root-only test forks a child for each case, since
 * the drop can't be undone, and reads back the ids, groups and variables over a pipe.
 */
#include "utility/privilege_drop.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using utility::privilege::DropPlan;
using utility::privilege::PasswdEntry;
using utility::privilege::planDrop;
using Kind = DropPlan::Kind;

namespace {

// The only complete user the lookup knows; every Drop case expects this uid.
const PasswdEntry kUser{1000, 1000, "ada", "/home/ada", "/bin/bash"};

// uid 1001 exists but has no home, which planDrop refuses; any other uid is unknown.
std::optional<PasswdEntry> lookup(uid_t uid) {
    if (uid == kUser.uid)
        return kUser;
    if (uid == 1001)
        return PasswdEntry{1001, 1001, "nohome", "", ""};
    return std::nullopt;
}

struct WhoCase {
    const char* name;
    uid_t realUid;
    std::map<std::string, std::string> environment;
    Kind kind;
    const char* via;
};

TEST(PlanDrop, WhoIsBecome) {
    // Only a real uid of 0 looks at the variables. SUDO_UID is read before PKEXEC_UID and an empty
    // value is passed over, but any other value that isn't a plain decimal uid refuses at once. A
    // caller of uid 0 means staying root, and via names the variable that decided.
    const WhoCase cases[] = {
        {"ordinary user keeps itself", 1000, {{"SUDO_UID", "1000"}}, Kind::Stay, ""},
        {"root started by nobody stays root", 0, {}, Kind::Stay, ""},
        {"sudo", 0, {{"SUDO_UID", "1000"}}, Kind::Drop, "sudo"},
        {"pkexec", 0, {{"PKEXEC_UID", "1000"}}, Kind::Drop, "pkexec"},
        {"sudo's user comes first", 0, {{"SUDO_UID", "1000"}, {"PKEXEC_UID", "4242"}}, Kind::Drop, "sudo"},
        {"an empty value names nobody", 0, {{"SUDO_UID", ""}, {"PKEXEC_UID", "1000"}}, Kind::Drop, "pkexec"},
        {"root started by root", 0, {{"SUDO_UID", "0"}}, Kind::Stay, "sudo"},
        {"root started by root through pkexec", 0, {{"PKEXEC_UID", "0"}}, Kind::Stay, "pkexec"},
        {"unknown user", 0, {{"SUDO_UID", "4242"}}, Kind::Refuse, "sudo"},
        {"user without a home", 0, {{"PKEXEC_UID", "1001"}}, Kind::Refuse, "pkexec"},
        {"letters", 0, {{"SUDO_UID", "ada"}}, Kind::Refuse, "sudo"},
        {"trailing garbage", 0, {{"SUDO_UID", "1000x"}}, Kind::Refuse, "sudo"},
        {"leading blank", 0, {{"SUDO_UID", " 1000"}}, Kind::Refuse, "sudo"},
        {"sign", 0, {{"PKEXEC_UID", "+1000"}}, Kind::Refuse, "pkexec"},
        {"negative", 0, {{"SUDO_UID", "-1"}}, Kind::Refuse, "sudo"},
        {"the no-change id", 0, {{"SUDO_UID", "4294967295"}}, Kind::Refuse, "sudo"},
        {"too large", 0, {{"SUDO_UID", "99999999999"}}, Kind::Refuse, "sudo"},
        {"garbage is not passed over for the other variable",
         0,
         {{"SUDO_UID", "x"}, {"PKEXEC_UID", "1000"}},
         Kind::Refuse,
         "sudo"},
    };
    for (const WhoCase& c : cases) {
        const DropPlan plan = planDrop(c.realUid, c.environment, lookup);
        EXPECT_EQ(plan.kind, c.kind) << c.name;
        EXPECT_EQ(plan.via, c.via) << c.name;
        // A reason is given exactly when the plan refuses.
        EXPECT_EQ(plan.reason.empty(), c.kind != Kind::Refuse) << c.name << ": " << plan.reason;
        if (c.kind == Kind::Drop) {
            EXPECT_EQ(plan.user.uid, kUser.uid) << c.name;
        }
    }
}

// Three outcomes: nullopt when the plan leaves the variable alone, an empty inner optional when it
// unsets it, and a string when it sets it.
std::optional<std::optional<std::string>> change(const DropPlan& plan, const std::string& name) {
    const auto found = std::find_if(plan.environment.begin(), plan.environment.end(),
                                    [&name](const auto& item) { return item.first == name; });
    if (found == plan.environment.end())
        return std::nullopt;
    return found->second;
}

TEST(PlanDrop, TheEnvironmentBecomesTheUsers) {
    const std::map<std::string, std::string> environment{
        {"SUDO_UID", "1000"},
        {"SUDO_GID", "1000"},
        {"SUDO_USER", "ada"},
        {"HOME", "/root"},
        {"USER", "root"},
        {"XDG_CONFIG_HOME", "/root/.config"},
        {"XDG_DATA_HOME", "/home/ada/.local/share"},
        {"XDG_CACHE_HOME", "relative/.cache"},
        {"XDG_STATE_HOME", "/home/ada/../root/.state"},
        {"XDG_DESKTOP_DIR", "/home/ada"},
        {"XDG_DOWNLOAD_DIR", "/home/adam/Downloads"},
        {"XDG_RUNTIME_DIR", "/run/user/0"},
        {"XDG_DATA_DIRS", "/usr/share"},
        {"DISPLAY", ":5"},
    };
    const DropPlan plan = planDrop(0, environment, lookup);
    ASSERT_EQ(plan.kind, Kind::Drop);
    using Value = std::optional<std::string>;
    // XDG folders at or inside the user's home stay; a relative path, a path with '..', root's
    // folders, and a folder under a home whose name merely starts with the user's name are unset.
    const std::pair<const char*, std::optional<Value>> expected[] = {
        {"HOME", Value("/home/ada")},
        {"USER", Value("ada")},
        {"LOGNAME", Value("ada")},
        {"SHELL", Value("/bin/bash")},
        {"SUDO_UID", Value()},
        {"SUDO_GID", Value()},
        {"SUDO_USER", Value()},
        // Root's folders go; the user's own stay.
        {"XDG_CONFIG_HOME", Value()},
        {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CACHE_HOME", Value()},
        {"XDG_STATE_HOME", Value()},
        {"XDG_DESKTOP_DIR", std::nullopt},
        {"XDG_DOWNLOAD_DIR", Value()},
        // The runtime folder is settled against the file system, not here.
        {"XDG_RUNTIME_DIR", std::nullopt},
        {"XDG_DATA_DIRS", std::nullopt},
        {"DISPLAY", std::nullopt},
        {"PKEXEC_UID", std::nullopt},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(change(plan, name), value) << name;
}

TEST(PlanDrop, AUserWithoutAShellGetsTheSystemOne) {
    // gid 100 checks that the plan takes the gid from the passwd entry, not from the uid.
    const std::optional<PasswdEntry> shellLess = PasswdEntry{1000, 100, "ada", "/home/ada", ""};
    const DropPlan plan = planDrop(0, {{"PKEXEC_UID", "1000"}}, [&](uid_t) { return shellLess; });
    ASSERT_EQ(plan.kind, Kind::Drop);
    EXPECT_EQ(change(plan, "SHELL"), std::optional<std::string>("/bin/sh"));
    EXPECT_EQ(plan.user.gid, 100u);
}

}  // namespace

namespace {

// What a child that ran the drop saw afterwards.
struct AfterDrop {
    // -1 when the child's report had no first line, as when its setup failed.
    int kind = -1;
    std::string text;
};

// In a child of its own (the drop cannot be undone) with a private /run holding /run/user/<nobody> as
// `runtime` says: runs the drop with SUDO_UID naming nobody, and reports ids, groups and the environment.
AfterDrop dropInChild(const std::function<void(const std::string&)>& runtime) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    // Every path in the child ends in _exit, so the parent's gtest state and exit handlers don't
    // run a second time.
    if (child == 0) {
        ::close(pipeFds[0]);
        // Sent as it stands when a setup step fails; since it has no newline, the parent reports
        // kind -1.
        std::string out = "setup failed";
        const passwd* nobody = ::getpwnam("nobody");
        // A new mount namespace with propagation made private keeps the tmpfs over /run inside
        // this child; /run/user starts empty, and runtime may then create the user's folder.
        if (nobody && ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0 && ::mkdir("/run/user", 0755) == 0) {
            runtime("/run/user/" + std::to_string(nobody->pw_uid));
            ::setenv("SUDO_UID", std::to_string(nobody->pw_uid).c_str(), 1);
            ::setenv("SUDO_USER", "nobody", 1);
            ::setenv("HOME", "/root", 1);
            ::setenv("XDG_CONFIG_HOME", "/root/.config", 1);
            ::setenv("XDG_RUNTIME_DIR", "/run/user/0", 1);
            const auto result = utility::privilege::dropToInvokingUser();
            uid_t r, e, s;
            gid_t rg, eg, sg;
            ::getresuid(&r, &e, &s);
            ::getresgid(&rg, &eg, &sg);
            gid_t groups[64];
            // Reads up to 64 supplementary groups; the expected report holds exactly one, the
            // user's gid.
            const int count = ::getgroups(64, groups);
            const auto env = [](const char* name) {
                return std::string(std::getenv(name) ? std::getenv(name) : "-");
            };
            // The first line is the plan's kind as a number; back= records setuid(0), which must
            // give -1 after a permanent drop.
            out = std::to_string(static_cast<int>(result.kind)) + "\n" + "uids=" + std::to_string(r) + "," +
                  std::to_string(e) + "," + std::to_string(s) + " gids=" + std::to_string(rg) + "," +
                  std::to_string(eg) + "," + std::to_string(sg) + " groups=" + std::to_string(count) + ":" +
                  std::to_string(count > 0 ? groups[0] : 0) + " home=" + env("HOME") +
                  " user=" + env("USER") + " config=" + env("XDG_CONFIG_HOME") +
                  " runtime=" + env("XDG_RUNTIME_DIR") + " sudo=" + env("SUDO_UID") +
                  " back=" + std::to_string(::setuid(0));
        }
        const ssize_t written = ::write(pipeFds[1], out.data(), out.size());
        ::_exit(written > 0 ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    // The parent has closed its own write end, so read reaches end of file once the child exits.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    AfterDrop after;
    const auto line = text.find('\n');
    if (line == std::string::npos)
        return {-1, text};
    after.kind = std::stoi(text.substr(0, line));
    after.text = text.substr(line + 1);
    return after;
}

// Root is the subject here: the drop itself, in a child, to the user "nobody".
TEST(DropToInvokingUser, BecomesTheUserForGood) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The child needs root for unshare, mount and the drop itself.
    ASSERT_EQ(::geteuid(), 0u) << "the drop is root's to test";
    const std::string uid = std::to_string(nobody->pw_uid), gid = std::to_string(nobody->pw_gid);
    const std::string runtime = "/run/user/" + uid;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string expectedRuntime;
    };
    // Makes a runtime-folder builder for a given mode and owner; chmod after mkdir sets the exact
    // mode despite the umask, and any failure aborts the child, so the parent gets an empty
    // report.
    const auto folder = [&](mode_t mode, uid_t owner) {
        return [=](const std::string& path) {
            if (::mkdir(path.c_str(), mode) != 0 || ::chown(path.c_str(), owner, owner) != 0 ||
                ::chmod(path.c_str(), mode) != 0)
                std::abort();
        };
    };
    // Only a real folder owned by the user with mode 0700 is kept as XDG_RUNTIME_DIR; a missing
    // folder, an open one, root's, or a link leaves the variable unset.
    const Case cases[] = {
        {"no runtime folder", [](const std::string&) {}, "-"},
        {"the user's runtime folder", folder(0700, nobody->pw_uid), runtime},
        {"open to others", folder(0755, nobody->pw_uid), "-"},
        {"root's", folder(0700, 0), "-"},
        {"a link to the user's folder",
         [&](const std::string& path) {
             folder(0700, nobody->pw_uid)("/run/user/elsewhere");
             if (::symlink("/run/user/elsewhere", path.c_str()) != 0)
                 std::abort();
         },
         "-"},
    };
    for (const Case& c : cases) {
        const AfterDrop after = dropInChild(c.make);
        EXPECT_EQ(after.kind, static_cast<int>(Kind::Drop)) << c.name << ": " << after.text;
        // All three uids and all three gids become the user's, the group list holds the user's gid
        // alone, HOME follows the passwd entry, and root's config folder and SUDO_UID are gone.
        EXPECT_EQ(after.text, "uids=" + uid + "," + uid + "," + uid + " gids=" + gid + "," + gid + "," + gid +
                                  " groups=1:" + gid + " home=" + nobody->pw_dir +
                                  " user=nobody config=- runtime=" + c.expectedRuntime + " sudo=- back=-1")
            << c.name;
    }
}

}  // namespace
