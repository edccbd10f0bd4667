/*
 * Finds a run's processes by reading the exe link of each numeric /proc entry, and kills those
 * whose program lies under a given folder.
 */
#include "standin/user/job_processes.h"

#include <signal.h>

#include <filesystem>

namespace standin {

namespace fs = std::filesystem;

std::vector<pid_t> processesRunning(const std::function<bool(const std::string& exe)>& accept) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are process ids; the exe link fails for processes that ended or
        // cannot be read, and those are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code gone;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", gone);
        if (!gone && accept(exe.string()))
            found.push_back(std::stoi(name));
    }
    return found;
}

std::string resolved(const std::string& folder) {
    std::error_code error;
    // An empty folder gives "" without touching the file system; canonical follows links, matching
    // the form exe links take.
    const fs::path real = folder.empty() ? fs::path() : fs::canonical(folder, error);
    return error ? std::string() : real.string();
}

void endProgramsUnder(const std::string& folder) {
    const std::string real = resolved(folder);
    if (real.empty())
        return;
    // The trailing slash keeps a program under /a/bc from matching folder /a/b.
    for (pid_t pid : processesRunning([&](const std::string& exe) { return exe.rfind(real + "/", 0) == 0; }))
        ::kill(pid, SIGKILL);
}

}  // namespace standin
