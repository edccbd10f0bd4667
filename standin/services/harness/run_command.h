#pragma once
// Runs a program found on PATH with this process's environment and waits for it to end; starts and ends a
// child that must not outlive this process.

#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

// The exit status of `words` (program, then its arguments); 128 + signal when a signal ended it, -1 when
// it could not be started.
int runCommand(const std::vector<std::string>& words);

// Starts `argv` (found on PATH) with `variables` ("NAME=value") put over this process's environment and
// every descriptor above 2 closed but `keptDescriptor`; the child ends with the thread that started it,
// so that nothing of a run or a test outlives it. Its process id, or -1.
pid_t startChild(const std::vector<std::string>& argv, const std::vector<std::string>& variables = {},
                 int keptDescriptor = -1);

// Asks a child of this process to end (SIGTERM) and reaps it; nothing for a pid <= 0.
void endChild(pid_t pid);

}  // namespace standin
