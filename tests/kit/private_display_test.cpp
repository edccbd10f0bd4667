// A test's own X server goes with the test, also when the test is killed and runs no destructor.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/kit/private_display.h"

namespace {

TEST(PrivateDisplayTest, XServerEndsWithAKilledTestProcess) {
    // The orphaned server comes back to this process, which can then wait for it and reap it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(fds[0]);
        const kit_test::XServer server("640x480x24");
        const pid_t pid = server.display().empty() ? -1 : server.pid();
        if (write(fds[1], &pid, sizeof pid) != sizeof pid)
            _exit(1);
        for (;;)
            pause();
    }
    close(fds[1]);
    pid_t server = -1;
    ASSERT_EQ(read(fds[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    close(fds[0]);
    ASSERT_GT(server, 0) << "Xvfb could not be started";
    const int serverFd = static_cast<int>(syscall(SYS_pidfd_open, server, 0));
    ASSERT_GE(serverFd, 0);

    kill(test, SIGKILL);
    waitpid(test, nullptr, 0);
    pollfd ended{serverFd, POLLIN, 0};
    EXPECT_EQ(poll(&ended, 1, 20000), 1) << "the X server outlived its test";
    close(serverFd);
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

}  // namespace
