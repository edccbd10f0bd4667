#pragma once
// The processes of a run as /proc shows them.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace standin {

// The process ids in /proc whose program (by its resolved path) is accepted.
std::vector<pid_t> processesRunning(const std::function<bool(const std::string& exe)>& accept);

// The folder as the kernel names it (the form /proc/<pid>/exe takes), "" when it does not exist.
std::string resolved(const std::string& folder);

// Ends every process whose program lies under `folder` (the player programs of one run).
void endProgramsUnder(const std::string& folder);

}  // namespace standin
