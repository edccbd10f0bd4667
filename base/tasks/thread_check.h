#pragma once
// Thread-ownership checks. They stay in every build (NDEBUG does not remove them): a use from the
// wrong thread is a fault that a release run must not carry on from.

// Writes "thread check failed: <what>" to standard error and aborts.
[[noreturn]] void threadCheckFailed(const char* what);

#define MR_CHECK_THREAD(condition, what) \
    do {                                 \
        if (!(condition))                \
            threadCheckFailed(what);     \
    } while (false)
