#pragma once
// Runs a program found on PATH with this process's environment and waits for it to end.

#include <string>
#include <vector>

namespace standin {

// The exit status of `words` (program, then its arguments); 128 + signal when a signal ended it, -1 when
// it could not be started.
int runCommand(const std::vector<std::string>& words);

}  // namespace standin
