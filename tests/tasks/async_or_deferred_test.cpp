#include "base/tasks/async_or_deferred.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

TEST(AsyncOrDeferred, RunsOnAWorkerWhenOneCanBeMade) {
    const std::thread::id caller = std::this_thread::get_id();
    std::future<std::thread::id> ran = asyncOrDeferred([] { return std::this_thread::get_id(); });
    EXPECT_NE(ran.get(), caller);
}

// A process that may make no more threads (here: one of an ordinary user whose process limit is spent)
// still gets the work done, by the caller, instead of an exception.
TEST(AsyncOrDeferred, RunsOnTheCallersThreadWhenNoThreadCanBeMade) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root is not held to the limit: the child becomes an ordinary user first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(3);
        const std::thread::id caller = std::this_thread::get_id();
        std::future<std::thread::id> ran = asyncOrDeferred([] { return std::this_thread::get_id(); });
        _exit(ran.get() == caller ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: ran elsewhere, 2: could not become an ordinary user, 3: no limit";
}

}  // namespace
