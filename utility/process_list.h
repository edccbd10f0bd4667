#pragma once
// The running processes, read from /proc. A process's image name is the base name of its executable
// (/proc/<pid>/exe), else of the first word of its command line.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "utility/unique_fd.h"

namespace utility::process {

// Adds image name -> pid for every running process of this run's user (as findProcessTree takes them),
// the lowest pid of each name winning; names already in the map stay. On failure the map is left as it
// was.
void getProcessRunningMac(std::map<std::string, pid_t>& processes);

// The processes of that image name and all their descendants, never this process nor another user's, each
// held by a pidfd opened before its name was confirmed, so that a pid given to another process cannot be
// signalled.
struct ProcessTreeMember {
    pid_t pid;
    UniqueFd pidfd;
};
using ProcessTree = std::vector<ProcessTreeMember>;
ProcessTree findProcessTree(const std::string& imageName);
// Ends each member still running (SIGKILL through its pidfd); returns how many were signalled.
int killProcessTree(const ProcessTree& tree);

// findProcessTree, then killProcessTree.
int killProcessTree(const std::string& imageName);

}  // namespace utility::process
