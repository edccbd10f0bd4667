#pragma once
// Starting a program from an open descriptor (the file that was checked is the file that runs), or as
// another user. As with `create`, the program gets a session of its own, /dev/null for standard input
// (and for its output when hidden), no other descriptors, and its arguments as a vector (no shell).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "utility/process.h"

namespace utility::process {

// Who a started program runs as, with the environment of that user's session.
struct UserIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home;
    // The user's runtime folder; empty to leave XDG_RUNTIME_DIR unset.
    std::string runtimeDir;
};

struct SpawnRequest {
    // The program: an open descriptor of it, or else its path.
    int executableFd = -1;
    std::string path;
    // argv[0] is `path` (or "/dev/fd/N" without one); these follow it.
    std::vector<std::string> arguments;
    bool show = false;
    // Drop to this user (groups, gid, uid, then HOME, USER, LOGNAME, XDG_RUNTIME_DIR) before the program
    // runs.
    std::optional<UserIdentity> user;
    // Folder to start in; empty keeps the current one.
    std::string workingFolder;
};

// Invalid with errno set (the program's exec error when it could not be run).
ProcessHandle spawnProcess(const SpawnRequest& request);

// The user who ran this program through sudo or pkexec (SUDO_UID, else PKEXEC_UID) when it runs as root;
// nothing otherwise, or when that user is unknown or is root.
std::optional<UserIdentity> invokingUser();

}  // namespace utility::process
