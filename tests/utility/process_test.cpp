/*
 * Tests the process utilities: shell-style splitting and quoting of command lines, starting
 * programs through create, execute and shell, waiting on the ProcessHandle that create returns,
 * and finding and killing process trees by image name. Each fixture test gets a temporary home and
 * a log capture. Many checks match exact log lines, so changing a log text breaks them. Programs
 * are copied under names that include this run's pid, so that name lookups in /proc see only
 * processes these tests start. Tests that need root to run as another user or to choose the next
 * pid either skip or fall back when not root.
 */
#include "utility/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"
#include "utility/command_line.h"
#include "utility/process_list.h"

using namespace utility;
using utility_test::readText;

namespace {

// Each case pairs an input with its expected words. Quotes and backslashes are removed as a shell
// would remove them. An unclosed quote or a trailing backslash still yields words instead of
// failing. $, ~, globs, ; and | stay literal words because no shell expands them.
TEST(CommandLine, SplitsLikeAShellWithoutRunningOne) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"installapk --index 0", {"installapk", "--index", "0"}},
        {"--filename \"/home/u/My Games/a.apk\" --wait", {"--filename", "/home/u/My Games/a.apk", "--wait"}},
        {"-silence -openid=10086 -path=\"/opt/mr/Mirelo14/\"",
         {"-silence", "-openid=10086", "-path=/opt/mr/Mirelo14/"}},
        {"'it'\\''s' \"say \\\"hi\\\"\"", {"it's", "say \"hi\""}},
        {"\"\" x", {"", "x"}},
        {"a\\ b c\\\\d", {"a b", "c\\d"}},
        {"\"keep \\n and \\$HOME\"", {"keep \\n and $HOME"}},
        {"$HOME ~ *.txt ; rm -rf | x", {"$HOME", "~", "*.txt", ";", "rm", "-rf", "|", "x"}},
        {"apk=a|show=true|downloadapkurl=http://h/x.apk;S.appsize=96",
         {"apk=a|show=true|downloadapkurl=http://h/x.apk;S.appsize=96"}},
        {"\"unclosed quote runs on", {"unclosed quote runs on"}},
        {"'unclosed", {"unclosed"}},
        {"trailing\\", {"trailing"}},
        {"line\\\njoined", {"linejoined"}},
    };
    // Streaming the input text names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.text), c.words) << c.text;
}

// quoteArgument must produce a single word that splitCommandLine turns back into the exact input,
// even for an empty word, quotes, backslashes, a command substitution or an embedded newline. The
// prefix and suffix check that the quoted word does not merge with its neighbours.
TEST(CommandLine, QuotedArgumentsComeBackUnchanged) {
    const std::string words[] = {"",       "plain",       "with space",  "it's",
                                 "\"dq\"", "back\\slash", "$(rm -rf /)", "a\nb"};
    for (const auto& word : words) {
        const auto split = splitCommandLine("prefix " + quoteArgument(word) + " suffix");
        ASSERT_EQ(split.size(), 3u) << word;
        EXPECT_EQ(split[1], word);
    }
}

// Polls until `done` holds; false after 30 s, so that a fault fails the test instead of hanging it.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // A 5 ms pause between checks keeps the loop from spinning while staying short next to the
        // 30 s deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Limit for waits on a process already sent SIGKILL, the same 30 s as the deadline in waitUntil.
constexpr int kEndWaitMs = 30000;

class ProcessTest : public ::testing::Test {
  protected:
    utility_test::TempHome home_;
    standin::LogCapture log_;
};

TEST_F(ProcessTest, ExecuteReportsTheExitCode) {
    // execute returns true only for exit code 0, as the exit 3 case below shows by returning
    // false. process::kInfinite waits without a limit.
    EXPECT_TRUE(process::execute("/bin/sh", "-c 'exit 0'", false, process::kInfinite));
    EXPECT_TRUE(log_.contains("execute exitcode = 0 lastError = 0"));
    // A bare program name without a path is accepted. The create log line records show as 0 for
    // false.
    EXPECT_FALSE(process::execute("sh", "-c 'exit 3'", false, 60000));
    EXPECT_TRUE(log_.contains("utility::process::execute: execute exitcode = 3 lastError = 0"));
    EXPECT_TRUE(log_.contains(
        "utility::process::create: createProcess filename = [sh], param = [-c 'exit 3'], show = 0"));
    // A program killed by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_FALSE(process::execute("sh", "-c 'kill -9 $$'", false, process::kInfinite));
    EXPECT_TRUE(log_.contains("execute exitcode = 137"));
}

TEST_F(ProcessTest, ExecuteWithTimeoutZeroReturnsAtOnce) {
    const std::string marker = home_.path("ran");
    // The program waits for a file that only appears after execute returned.
    const std::string gate = home_.path("gate");
    // With a timeout of 0, execute returns true even though the program will exit with 5. The
    // program blocks on a gate file that is only written after execute returned, which proves
    // execute did not wait.
    EXPECT_TRUE(process::execute(
        "sh", "-c 'while [ ! -e " + gate + " ]; do sleep 0.01; done; touch " + marker + "; exit 5'", false,
        0));
    // The marker cannot exist yet, because the gate is only written on the next line.
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::ofstream(gate).put('x');
    // The program keeps running after execute returned, so its marker appears once the gate
    // exists.
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(marker); })) << "the program never ran on";
}

TEST_F(ProcessTest, ExecuteTimesOutAndLeavesTheProgramRunning) {
    pid_t pid = -1;
    // create returns a handle that tests true on success and writes the child pid through its last
    // argument.
    process::ProcessHandle handle = process::create("sleep", "1000", false, &pid);
    ASSERT_TRUE(handle);
    int exitCode = 0;
    // A 1 ms wait on a sleep that is still running reports TimedOut.
    EXPECT_EQ(handle.wait(1, exitCode), process::ProcessHandle::Wait::TimedOut);
    // A 20 ms limit makes execute return false and log the timeout.
    EXPECT_FALSE(process::execute("sleep", "1000", false, 20));
    EXPECT_TRUE(log_.contains("utility::process::execute: execute timeout!!!"));
    ::kill(pid, SIGKILL);
    // After SIGKILL the same handle reports Ended, with the signal exit code 128 + SIGKILL.
    EXPECT_EQ(handle.wait(kEndWaitMs, exitCode), process::ProcessHandle::Wait::Ended);
    EXPECT_EQ(exitCode, 128 + SIGKILL);
}

TEST_F(ProcessTest, MissingProgramFailsWithLogs) {
    // The pid starts at a sentinel, so the test can see that a failed create leaves it unchanged.
    pid_t pid = 77;
    EXPECT_FALSE(process::create(home_.path("no-such-program"), "", true, &pid));
    EXPECT_EQ(pid, 77);
    EXPECT_FALSE(process::execute("no-such-program-anywhere", "x", false, 1000));
    // lastError 2 is errno ENOENT. Both create and execute report it for a missing program.
    EXPECT_TRUE(log_.contains("utility::process::create: createProcess failed!!! lastError = 2"));
    EXPECT_TRUE(log_.contains("utility::process::execute: execute failed!!! last error = 2"));
}

TEST_F(ProcessTest, ChildRunsInItsOwnSessionWithoutOurDescriptors) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
    // dup2 places the descriptor at fd 57, a number the child can probe through /proc/$$/fd.
    ASSERT_GE(::dup2(leaked, 57), 0);
    // The shell succeeds only when fd 57 is absent in the child. So execute must not pass on
    // inherited descriptors even when they lack close-on-exec.
    EXPECT_TRUE(process::execute("sh", "-c '! [ -e /proc/$$/fd/57 ]'", false, process::kInfinite));
    pid_t pid = -1;
    process::ProcessHandle handle = process::create("sleep", "1000", true, &pid);
    ASSERT_TRUE(handle);
    // getsid equal to the child's own pid means the child leads a new session.
    EXPECT_EQ(::getsid(pid), pid);
    ::kill(pid, SIGKILL);
    ::close(57);
    ::close(leaked);
}

TEST_F(ProcessTest, ALetGoProgramIsReapedWhenItEnds) {
    pid_t pid = -1;
    {
        // The handle goes out of scope at the closing brace, before the kill, so nothing in the
        // test itself waits on the child.
        process::ProcessHandle handle = process::create("sleep", "1000", false, &pid);
        ASSERT_TRUE(handle);
    }
    ::kill(pid, SIGKILL);
    // Reaped by the background waiter: the pid disappears from /proc instead of staying a zombie.
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }))
        << "pid " << pid << " was never reaped";
    int status = 0;
    // waitpid returns -1 because the child was already reaped and is no longer this process's to
    // wait for.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
}

TEST_F(ProcessTest, ShellStartsProgramsAndRefusesMissingFiles) {
    const std::string marker = home_.path("started");
    // The log shows the third argument as runas and the fourth as show. The marker is polled for
    // because shell returns once the program has started.
    EXPECT_TRUE(process::shell("/bin/sh", "-c 'touch " + marker + "'", true, false));
    EXPECT_TRUE(log_.contains("utility::process::shell: shell filename = [/bin/sh], param = [-c 'touch " +
                              marker + "'], runas = 1, show = 0"));
    EXPECT_TRUE(log_.contains("utility::process::shell: shellEx ret . lastError = 0"));
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(marker); })) << "the shell never started it";

    // A missing program makes shell fail at once with lastError 2.
    EXPECT_FALSE(process::shell(home_.path("missing/program"), "", false, true));
    EXPECT_TRUE(log_.contains("utility::process::shell: shellEx failed!!! lastError = 2"));
}

// Copies a system program under a name no other process has, so image-name lookups see only ours.
std::string uniqueProgram(const utility_test::TempHome& home, const char* source, const std::string& name) {
    const std::string path = home.path(name);
    std::filesystem::copy_file(source, path);
    // Only the owner gets read, write and execute. The root-run test below widens this so that
    // another user can execute the copy.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST_F(ProcessTest, ProcessMapKeepsTheFirstProcessOfEachName) {
    const std::string name = "mrsleep" + std::to_string(::getpid());
    const std::string program = uniqueProgram(home_, "/bin/sleep", name);
    pid_t first = -1, second = -1;
    auto a = process::create(program, "1000", false, &first);
    auto b = process::create(program, "1000", false, &second);
    ASSERT_TRUE(a && b);
    // The existing entry checks that getProcessRunningMac adds to the map without clearing it or
    // overwriting keys already present.
    std::map<std::string, pid_t> processes{{"already-there", 1234}};
    process::getProcessRunningMac(processes);
    // Both processes share the name. The map must hold the smaller of their two pids.
    EXPECT_EQ(processes[name], std::min(first, second));
    EXPECT_EQ(processes["already-there"], 1234);
    ::kill(first, SIGKILL);
    ::kill(second, SIGKILL);
}

// Another user's player is not this run's to end, so it never counts as running. That user is nobody,
// started here when the test runs as root, else any process of another user.
TEST_F(ProcessTest, ProcessMapLeavesOtherUsersProcessesOut) {
    const std::string name = "mrother" + std::to_string(::getpid());
    pid_t other = -1;
    // As root, a forked child drops to uid and gid 65534 and runs the uniquely named copy. This
    // gives a process with the test's name that belongs to another user.
    if (::geteuid() == 0) {
        const std::string program = uniqueProgram(home_, "/bin/sleep", name);
        // perms::all on the home root and on the copy lets the other user reach and execute it.
        std::filesystem::permissions(home_.root(), std::filesystem::perms::all);
        std::filesystem::permissions(program, std::filesystem::perms::all);
        other = ::fork();
        if (other == 0) {
            // setgid must come before setuid, because once the uid is dropped the process can no
            // longer change its group.
            if (::setgid(65534) == 0 && ::setuid(65534) == 0)
                ::execl(program.c_str(), name.c_str(), "1000", nullptr);
            ::_exit(1);
        }
        // Waits until the exe link names the copy, which means execl has replaced the forked image
        // of the test binary.
        ASSERT_TRUE(waitUntil([&] {
            std::error_code error;
            const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(other) + "/exe", error);
            return !error && exe.filename() == name;
        }));
    } else {
        // Without root, any numeric /proc entry whose owner uid differs from ours will do. Stat on
        // that directory gives the process's owner.
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            struct stat info {};
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") == std::string::npos &&
                ::stat(entry.path().c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
                other = std::stoi(pid);
                break;
            }
        }
        ASSERT_GT(other, 0) << "no process of another user to look at";
    }
    std::map<std::string, pid_t> processes;
    process::getProcessRunningMac(processes);
    // The other process ends only after the map was taken, so it was running during the lookup.
    if (::geteuid() == 0) {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    }
    for (const auto& [image, pid] : processes)
        EXPECT_NE(pid, other) << image;
    EXPECT_FALSE(processes.count(name));
}

TEST_F(ProcessTest, KillProcessTreeEndsMatchesAndTheirDescendants) {
    // Orphaned grandchildren come back to this process, so their end can be waited for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string name = "mrtree" + std::to_string(::getpid());
    // The tree's root is a copy of sh under a unique name. Its two background children keep the
    // name sleep, so killProcessTree can reach them only as descendants, not by name.
    const std::string shell = uniqueProgram(home_, "/bin/sh", name);
    const std::string ready = home_.path("ready");
    pid_t root = -1;
    auto handle =
        process::create(shell, "-c 'sleep 1000 & sleep 1000 & : > " + ready + "; wait'", false, &root);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(ready); })) << "the tree never started";
    // The children file of the root's main thread lists its direct child pids, separated by
    // spaces.
    std::istringstream children(
        readText("/proc/" + std::to_string(root) + "/task/" + std::to_string(root) + "/children"));
    std::vector<pid_t> sleepers;
    for (pid_t pid; children >> pid;)
        sleepers.push_back(pid);
    ASSERT_EQ(sleepers.size(), 2u);

    // Three processes end: the named shell and its two sleep children.
    EXPECT_EQ(process::killProcessTree(name), 3);
    int exitCode = 0;
    EXPECT_EQ(handle.wait(kEndWaitMs, exitCode), process::ProcessHandle::Wait::Ended);
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    for (const pid_t pid : sleepers) {
        int status = 0;
        // As subreaper, this process inherits the orphaned sleeps, so waitpid can collect them and
        // check that SIGKILL ended them.
        ASSERT_TRUE(waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
            << pid << " never ended";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // A second call finds nothing left with the name and returns 0.
    EXPECT_EQ(process::killProcessTree(name), 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Another user's process of the same name is never part of a tree to end.
TEST_F(ProcessTest, FindProcessTreeLeavesOtherUsersProcessesAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    // The tree for the test binary's own image name covers this process, and it would cover the
    // forked child too, which keeps that image.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const pid_t other = ::fork();
    if (other == 0) {
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            for (;;)
                ::pause();
        ::_exit(1);
    }
    ASSERT_GT(other, 0);
    // Waits until /proc shows the child owned by uid 65534, which means setuid took effect.
    ASSERT_TRUE(waitUntil([&] {
        struct stat info {};
        return ::stat(("/proc/" + std::to_string(other)).c_str(), &info) == 0 && info.st_uid == 65534;
    }));
    // The tree is taken while the other user's process still runs. That process is ended before
    // the checks.
    const process::ProcessTree tree = process::findProcessTree(self);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    for (const auto& member : tree)
        EXPECT_NE(member.pid, other) << "another user's process was taken";
}

// The pid of an ended process that another process was given meanwhile is never signalled.
TEST_F(ProcessTest, KillProcessTreeNeverSignalsAPidGivenToAnotherProcess) {
    // Writing n to ns_last_pid makes the next fork in this pid namespace get pid n + 1.
    constexpr char kLastPid[] = "/proc/sys/kernel/ns_last_pid";
    if (::geteuid() != 0 || ::access(kLastPid, W_OK) != 0)
        GTEST_SKIP() << "needs root to choose the next pid";
    const std::string name = "mrreuse" + std::to_string(::getpid());
    pid_t victim = -1;
    auto handle = process::create(uniqueProgram(home_, "/bin/sleep", name), "1000", false, &victim);
    ASSERT_TRUE(handle);
    // The tree is captured while the victim runs, so it holds the victim's pid.
    const process::ProcessTree tree = process::findProcessTree(name);
    ASSERT_EQ(tree.size(), 1u);
    ::kill(victim, SIGKILL);
    int exitCode = 0;
    ASSERT_EQ(handle.wait(kEndWaitMs, exitCode), process::ProcessHandle::Wait::Ended);

    // The test has a PID namespace of its own, so no other process takes the pid first.
    std::ofstream(kLastPid) << victim - 1;
    // Because ns_last_pid was set to victim - 1, this fork receives the victim's old pid.
    const pid_t newcomer = ::fork();
    if (newcomer == 0) {
        for (;;)
            ::pause();
    }
    ASSERT_EQ(newcomer, victim) << "the pid went to another process";
    // Given the stale tree, killProcessTree must see that the pid now belongs to a different
    // process, signal nothing and return 0.
    EXPECT_EQ(process::killProcessTree(tree), 0);
    int status = 0;
    // waitpid with WNOHANG returns 0 only while the newcomer is still alive.
    EXPECT_EQ(::waitpid(newcomer, &status, WNOHANG), 0) << "the newcomer was killed";
    ::kill(newcomer, SIGKILL);
    ::waitpid(newcomer, nullptr, 0);
}

}  // namespace
