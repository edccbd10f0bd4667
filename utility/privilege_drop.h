#pragma once
// Nothing this program does needs root. Started as root by sudo or pkexec for an ordinary user, the whole
// process becomes that user before anything else happens, so that the folders it resolves, the files it
// creates, the installer and the player are all theirs. Root started by nobody else stays root.

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace utility::privilege {

// The fields of a passwd entry the drop uses.
struct PasswdEntry {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home;
    std::string shell;
};

using PasswdLookup = std::function<std::optional<PasswdEntry>(uid_t)>;

struct DropPlan {
    enum class Kind {
        // Not root, or root started by root or by nobody: nothing changes.
        Stay,
        // Become `user`.
        Drop,
        // An invoking user is named but cannot be become; `reason` says why. Never go on as root.
        Refuse,
    };
    Kind kind = Kind::Stay;
    PasswdEntry user;
    // "sudo" or "pkexec": who named the user.
    std::string via;
    std::string reason;
    // Variables to set (a value) or remove (nothing) once the process is the user. The runtime folder is
    // not among them: whether it may be used is a question for the file system.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// What to do for a process with real uid `realUid` and environment `environment` (name to value).
// SUDO_UID names the invoking user, else PKEXEC_UID; an empty value names nobody.
DropPlan planDrop(uid_t realUid, const std::map<std::string, std::string>& environment,
                  const PasswdLookup& lookup);

// The passwd database through getpwuid_r.
std::optional<PasswdEntry> systemPasswd(uid_t uid);

struct DropResult {
    DropPlan::Kind kind = DropPlan::Kind::Stay;
    uid_t uid = 0;
    std::string via;
    // Why the drop was refused or failed, for standard error.
    std::string error;
};

// Plans the drop for this process and carries it out: supplementary groups, gid and uid, then a check
// that root cannot be regained, then the environment. Call before any thread, folder or file exists.
// A result of Refuse means the process must end.
DropResult dropToInvokingUser();

}  // namespace utility::privilege
