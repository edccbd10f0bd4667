#pragma once
// Starting programs and waiting for them. A program starts in a session of its own with no descriptors
// but the standard three; hidden programs get /dev/null for those as well. Its parameters are split into
// words by splitCommandLine and never pass through a shell.

#include <sys/types.h>

#include <string>
#include <vector>

#include "utility/unique_fd.h"

namespace utility::process {

// Waits without limit.
inline constexpr unsigned kInfinite = 0xFFFFFFFF;

// A started program: its pid and a pidfd to wait on. Letting go of an unfinished program does not end
// it; it is reaped in the background when it ends, so it never lingers as a zombie.
class ProcessHandle {
  public:
    ProcessHandle() = default;
    ProcessHandle(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
    ~ProcessHandle() { close(); }
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    explicit operator bool() const { return pidfd_.valid(); }
    pid_t pid() const { return pid_; }
    int pidfd() const { return pidfd_.get(); }

    enum class Wait { Ended, TimedOut, Failed };
    // Waits up to `timeoutMs` (kInfinite: no limit). When ended, `exitCode` is the program's exit status,
    // 128 + the signal number when a signal ended it, or -1 when it cannot be read.
    Wait wait(unsigned timeoutMs, int& exitCode);

    void close();

  private:
    pid_t pid_ = -1;
    UniqueFd pidfd_;
    bool reaped_ = false;
    int exitCode_ = -1;
};

// Starts `file` (searched in PATH when it holds no "/") with `parameters`. On success `processId` holds
// the pid.
ProcessHandle create(const std::string& file, const std::string& parameters, bool show,
                     pid_t* processId = nullptr);

// The same with the arguments given word by word (no splitting); nothing is logged.
ProcessHandle createWithArguments(const std::string& file, const std::vector<std::string>& arguments,
                                  bool show);

// Starts the program and, unless `timeoutMs` is 0, waits for it; true when it ended with exit code 0 (or
// at once for a time-out of 0). A program that outlives the time-out keeps running.
bool execute(const std::string& file, const std::string& parameters, bool show, unsigned timeoutMs);

// Opens `file` as the desktop would: a URL or a document in its default application, a program by
// starting it with `parameters`. `runas` starts the program as it is (no elevation is ever needed).
bool shell(const std::string& file, const std::string& parameters, bool runas, bool show);

}  // namespace utility::process
