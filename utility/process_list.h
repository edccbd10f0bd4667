#pragma once
// The running processes, read from /proc. A process's image name is the base name of its executable
// (/proc/<pid>/exe), else of the first word of its command line.

#include <sys/types.h>

#include <map>
#include <string>

namespace utility::process {

// Adds image name -> pid for every running process, the lowest pid of each name winning; names already
// in the map stay. On failure the map is left as it was.
void getProcessRunningMac(std::map<std::string, pid_t>& processes);

// Ends every process of that image name together with all its descendants (SIGKILL), never this process.
// Returns how many processes were signalled.
int killProcessTree(const std::string& imageName);

}  // namespace utility::process
