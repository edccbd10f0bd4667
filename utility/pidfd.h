#pragma once
// Process file descriptors through the raw system calls (the C library's header lacks C++ linkage).

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace utility {

// A descriptor that names the process for as long as it is open; -1 with errno on failure.
inline int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

inline bool signalPidfd(int pidfd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

}  // namespace utility
