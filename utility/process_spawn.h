#pragma once
// Starting a program from an open descriptor (the file that was checked is the file that runs). As with
// `create`, the program gets a session of its own, /dev/null for standard input (and for its output when
// hidden), no other descriptors, and its arguments as a vector (no shell).

#include <sys/types.h>

#include <string>
#include <vector>

#include "utility/process.h"

namespace utility::process {

struct SpawnRequest {
    // The program: an open descriptor of it, or else its path.
    int executableFd = -1;
    std::string path;
    // argv[0] is `path` (or "/dev/fd/N" without one); these follow it.
    std::vector<std::string> arguments;
    bool show = false;
    // Folder to start in; empty keeps the current one.
    std::string workingFolder;
};

// Invalid with errno set (the program's exec error when it could not be run).
ProcessHandle spawnProcess(const SpawnRequest& request);

}  // namespace utility::process
