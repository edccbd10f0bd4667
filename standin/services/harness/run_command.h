#pragma once
// Runs a program found on PATH with this process's environment and waits for it to end; ends a child.

#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

// The exit status of `words` (program, then its arguments); 128 + signal when a signal ended it, -1 when
// it could not be started.
int runCommand(const std::vector<std::string>& words);

// Asks a child of this process to end (SIGTERM) and reaps it; nothing for a pid <= 0.
void endChild(pid_t pid);

}  // namespace standin
