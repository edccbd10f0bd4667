#include "utility/privilege_drop.h"

#include <gtest/gtest.h>

#include <algorithm>

using utility::privilege::DropPlan;
using utility::privilege::PasswdEntry;
using utility::privilege::planDrop;
using Kind = DropPlan::Kind;

namespace {

const PasswdEntry kUser{1000, 1000, "ada", "/home/ada", "/bin/bash"};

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
        EXPECT_EQ(plan.reason.empty(), c.kind != Kind::Refuse) << c.name << ": " << plan.reason;
        if (c.kind == Kind::Drop) {
            EXPECT_EQ(plan.user.uid, kUser.uid) << c.name;
        }
    }
}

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
    const std::optional<PasswdEntry> shellLess = PasswdEntry{1000, 100, "ada", "/home/ada", ""};
    const DropPlan plan = planDrop(0, {{"PKEXEC_UID", "1000"}}, [&](uid_t) { return shellLess; });
    ASSERT_EQ(plan.kind, Kind::Drop);
    EXPECT_EQ(change(plan, "SHELL"), std::optional<std::string>("/bin/sh"));
    EXPECT_EQ(plan.user.gid, 100u);
}

}  // namespace
