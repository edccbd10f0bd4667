/*
 * Prints the failed thread check to standard error, flushed, then aborts.
 */
#include "base/tasks/thread_check.h"

#include <cstdio>
#include <cstdlib>

void threadCheckFailed(const char* what) {
    std::fprintf(stderr, "thread check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
