/*
 * Decides whether a root process should become the user named by sudo or pkexec, and carries that
 * out. planDrop depends only on its arguments (real uid, environment map, passwd lookup), so it
 * can be exercised with made-up input. dropToInvokingUser snapshots environ and plans with
 * systemPasswd. It then changes groups, gid and uid, confirms that root cannot be regained and
 * that no capabilities remain, and only after that rewrites the environment. Any failure along the
 * way returns Refuse.
 */
#include "utility/privilege_drop.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace utility::privilege {
namespace {

// SUDO_UID is tried before PKEXEC_UID, and the first non-empty one wins.
constexpr const char* kInvokers[][2] = {{"SUDO_UID", "sudo"}, {"PKEXEC_UID", "pkexec"}};
// What the starting program left for root's sake; the user's process has no use for it.
constexpr const char* kInvokerVariables[] = {"SUDO_UID", "SUDO_GID", "SUDO_USER", "SUDO_COMMAND",
                                             "PKEXEC_UID"};

std::optional<uid_t> parseUid(const std::string& text) {
    // Only plain digits are accepted, so "+1000" or " 1000" is refused. At most 10 digits fit
    // unsigned long long, so from_chars cannot fail here.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    unsigned long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // (uid_t)-1 means "no change" to the set*id calls.
    if (value >= static_cast<uid_t>(-1))
        return std::nullopt;
    return static_cast<uid_t>(value);
}

// Folder variables of the XDG base-directory and user-directory kinds ("XDG_CONFIG_HOME",
// "XDG_DESKTOP_DIR"); the runtime folder is decided apart.
bool isUserFolderVariable(const std::string& name) {
    // The name must be longer than the suffix. "XDG_CONFIG_HOME" matches; "XDG_CURRENT_DESKTOP"
    // does not.
    const auto endsWith = [&name](std::string_view tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return name.rfind("XDG_", 0) == 0 && name != "XDG_RUNTIME_DIR" && (endsWith("_HOME") || endsWith("_DIR"));
}

// True when `path` names `home` or a place inside it without stepping out through "..".
bool insideHome(const std::string& path, const std::string& home) {
    // Appending "/" also catches a trailing "..", as in "/home/ann/..". Relative paths are
    // refused.
    if (path.empty() || path[0] != '/' || (path + "/").find("/../") != std::string::npos)
        return false;
    // The trailing slash stops "/home/anna" from counting as inside "/home/ann". `home` is
    // non-empty here, because planDrop checks it before this is called.
    const std::string root = home.back() == '/' ? home : home + "/";
    return path == home || (path + "/").rfind(root, 0) == 0;
}

std::string invokerName(const DropPlan& plan) {
    return plan.via == "sudo" ? "SUDO_UID" : "PKEXEC_UID";
}

// A root whose set-id fix-ups were turned off keeps its capabilities through setresuid; such a drop
// is no drop.
bool holdsCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    // If capget fails, capabilities are assumed to be held, so the drop is refused.
    if (::syscall(SYS_capget, &header, data) != 0)
        return true;
    for (const auto& word : data)
        if (word.effective != 0 || word.permitted != 0)
            return true;
    return false;
}

}  // namespace

DropPlan planDrop(uid_t realUid, const std::map<std::string, std::string>& environment,
                  const PasswdLookup& lookup) {
    DropPlan plan;
    // A process that is not root stays as it is.
    if (realUid != 0)
        return plan;
    std::string text;
    for (const auto& [name, via] : kInvokers) {
        const auto found = environment.find(name);
        if (found != environment.end() && !found->second.empty()) {
            text = found->second;
            plan.via = via;
            break;
        }
    }
    if (plan.via.empty())
        return plan;
    const std::optional<uid_t> uid = parseUid(text);
    // Every return below is Refuse unless it is changed to Stay or Drop.
    plan.kind = DropPlan::Kind::Refuse;
    if (!uid) {
        plan.reason = invokerName(plan) + " does not hold a user id";
        return plan;
    }
    // An invoking uid of 0 means root started by root, which stays root.
    if (*uid == 0) {
        plan.kind = DropPlan::Kind::Stay;
        return plan;
    }
    const std::optional<PasswdEntry> user = lookup(*uid);
    // An entry whose uid differs from the one asked for is refused.
    if (!user || user->uid != *uid) {
        plan.reason = "no user has the uid " + std::to_string(*uid) + " that " + invokerName(plan) + " names";
        return plan;
    }
    if (user->home.empty() || user->home[0] != '/') {
        plan.reason = "user " + std::to_string(*uid) + " has no home folder";
        return plan;
    }
    plan.kind = DropPlan::Kind::Drop;
    plan.user = *user;
    // An empty shell becomes "/bin/sh".
    plan.environment = {{"HOME", user->home},
                        {"USER", user->name},
                        {"LOGNAME", user->name},
                        {"SHELL", user->shell.empty() ? "/bin/sh" : user->shell}};
    for (const char* name : kInvokerVariables)
        if (environment.count(name))
            plan.environment.emplace_back(name, std::nullopt);
    // Root's folders are not the user's; the user's own (kept by sudo -E) are.
    for (const auto& [name, value] : environment)
        if (isUserFolderVariable(name) && !insideHome(value, user->home))
            plan.environment.emplace_back(name, std::nullopt);
    return plan;
}

std::optional<PasswdEntry> systemPasswd(uid_t uid) {
    // A record larger than the buffer makes getpwuid_r fail with ERANGE, which reads as no user.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return PasswdEntry{found->pw_uid, found->pw_gid, found->pw_name ? found->pw_name : "",
                       found->pw_dir ? found->pw_dir : "", found->pw_shell ? found->pw_shell : ""};
}

DropResult dropToInvokingUser() {
    std::map<std::string, std::string> environment;
    // Entries without "=" are skipped. For a repeated name, the map keeps the first value.
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            environment.emplace(std::string(*entry, static_cast<size_t>(equals - *entry)), equals + 1);
    }
    const DropPlan plan = planDrop(::getuid(), environment, systemPasswd);
    DropResult result{plan.kind, plan.user.uid, plan.via, plan.reason};
    if (plan.kind != DropPlan::Kind::Drop)
        return result;

    const PasswdEntry& user = plan.user;
    const std::string runtime = "/run/user/" + std::to_string(user.uid);
    struct stat st {};
    // This check runs before the switch. lstat refuses a link, and the mode must be exactly 0700:
    // 0755, for example, is refused.
    const bool runtimeIsTheirs = ::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                                 st.st_uid == user.uid && (st.st_mode & 07777) == 0700;

    // The result stays Refuse through every check, and only the last step sets Drop.
    result.kind = DropPlan::Kind::Refuse;
    // initgroups needs root. The gid is changed before the uid because after setresuid the process
    // can no longer change it.
    if (::initgroups(user.name.c_str(), user.gid) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0) {
        result.error = "cannot become user " + std::to_string(user.uid) + ": " + std::strerror(errno);
        return result;
    }
    // If setuid(0) succeeds, the process is root again. Refuse makes the caller end it.
    if (::setuid(0) == 0) {
        result.error = "root could be regained after becoming user " + std::to_string(user.uid);
        return result;
    }
    if (holdsCapabilities()) {
        result.error = "capabilities are still held after becoming user " + std::to_string(user.uid);
        return result;
    }
    // The environment is changed only after the drop has been verified.
    for (const auto& [name, value] : plan.environment) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Root's value is never left behind: the variable is either the user's checked folder or
    // removed.
    if (runtimeIsTheirs)
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    result.kind = DropPlan::Kind::Drop;
    return result;
}

}  // namespace utility::privilege
