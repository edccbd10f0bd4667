/*
 * Starts copies of the player programs from a private folder and checks how the launch helpers
 * find, end and start them. PlayerFolder holds the copies, including 'Vurezeda', which differs
 * from the player only in letter case, and ends player processes when it goes away. The helpers
 * wait in different ways: for a child to exit, for exec to have replaced its image, or for the
 * record file the player writes once it has started.
 */
#include "install/launch/player_processes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "standin/services/harness/temp_folder.h"
#include "tests/install/package_builder.h"
#include "utility/process.h"

using namespace install;
using utility::process::ProcessHandle;

namespace {

class PlayerFolder {
  public:
    PlayerFolder() {
        ::chmod(tmp_.path().c_str(), 0755);
        std::filesystem::create_directories(folder());
        ::chmod(folder().c_str(), 0777);
        for (const char* program : {"vurezeda", "qvmultiplayer", "qvmultiplayerex", "bugreport"})
            std::filesystem::copy_file(install_test::playerProgramsFolder() + "/" + program,
                                       folder() + program);
        // Differs from the player's name only in letter case.
        std::filesystem::copy_file(install_test::playerProgramsFolder() + "/vurezeda", folder() + "Vurezeda");
    }
    ~PlayerFolder() { killPlayerProcesses(); }

    std::string folder() const { return tmp_.slashed() + "player/"; }

    // The record the player leaves once it has started; empty when it never did.
    std::string waitForRecord() const {
        // Polls 200 times at 20 ms, about four seconds, and returns as soon as the record is
        // non-empty.
        for (int i = 0; i < 200; ++i) {
            const std::string text = standin::readFile(folder() + "vurezeda.record");
            if (!text.empty())
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

  private:
    standin::TempFolder tmp_;
};

bool ends(ProcessHandle& process) {
    int code = 0;
    // Counts as ended only if the process exits within 3 s.
    return process.wait(3000, code) == ProcessHandle::Wait::Ended;
}

// Waits until `process` runs `program` (the start has reached its exec), so that the process list names it.
bool runs(const ProcessHandle& process, const std::string& program) {
    // A new child may still run the parent's image; polling /proc/<pid>/exe, 500 times at 10 ms,
    // waits until it names the program.
    const std::string exe = "/proc/" + std::to_string(process.pid()) + "/exe";
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        if (std::filesystem::read_symlink(exe, error) == program)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool keepsRunning(ProcessHandle& process) {
    int code = 0;
    // A process that has not exited after 200 ms counts as still running.
    return process.wait(200, code) == ProcessHandle::Wait::TimedOut;
}

TEST(PlayerProcesses, EndsExactlyThePlayersPrograms) {
    PlayerFolder player;
    std::map<std::string, ProcessHandle> running;
    for (const char* name : {"vurezeda", "qvmultiplayer", "qvmultiplayerex", "Vurezeda"}) {
        running[name] = utility::process::createWithArguments(player.folder() + name, {}, false);
        ASSERT_TRUE(running[name]) << name;
        ASSERT_TRUE(runs(running[name], player.folder() + name)) << name;
    }
    // killMainExe ends 'vurezeda' and 'qvmultiplayerex' but spares 'qvmultiplayer', and
    // playerRunning then reports false. killPlayerProcesses ends the rest. Names match with case,
    // so 'Vurezeda' survives both and is killed directly.
    EXPECT_TRUE(playerRunning());

    killMainExe();
    EXPECT_TRUE(ends(running["vurezeda"]));
    EXPECT_TRUE(ends(running["qvmultiplayerex"]));
    EXPECT_TRUE(keepsRunning(running["qvmultiplayer"]));
    EXPECT_FALSE(playerRunning());

    killPlayerProcesses();
    EXPECT_TRUE(ends(running["qvmultiplayer"]));
    EXPECT_TRUE(keepsRunning(running["Vurezeda"]));
    ::kill(running["Vurezeda"].pid(), SIGKILL);
}

TEST(PlayerLaunch, ArgumentsReachThePlayerAsOneArgument) {
    PlayerFolder player;
    ::unsetenv("SUDO_UID");
    ::unsetenv("PKEXEC_UID");
    // Spaces, '|', ';' and '=' must reach the player as one argument. With SUDO_UID and PKEXEC_UID
    // cleared, the record must show this process's uid.
    const std::string arguments =
        "apk=/home/u/My Games/a.apk|show=true|downloadapkurl=http://h/x.apk;S.appsize=96";
    startPlayer(player.folder(), arguments, true);
    const std::string record = player.waitForRecord();
    EXPECT_NE(record.find("args=" + arguments + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("uid=" + std::to_string(::getuid()) + "\n"), std::string::npos) << record;
}

TEST(PlayerLaunch, UnelevatedStartRefusesWhatItCannotDo) {
    // A command line of exactly kMaxUnelevatedCommandLine bytes is already refused with E2BIG. A
    // missing program returns -1, and /bin/true returns its exit status 0.
    EXPECT_EQ(runUnelevated("/bin/true", std::string(kMaxUnelevatedCommandLine, 'a')), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_EQ(runUnelevated("/nonexistent/vurezeda", ""), -1);
    EXPECT_EQ(runUnelevated("/bin/true", ""), 0);
}

// Start-up has already become the invoking user; a start never switches to the one sudo named.
TEST(PlayerLaunch, ThePlayerRunsAsThisProgramWhoeverSudoNamed) {
    PlayerFolder player;
    ::setenv("SUDO_UID", std::to_string(::getuid() + 1).c_str(), 1);
    startPlayer(player.folder(), "package=com.example.game", true);
    ::unsetenv("SUDO_UID");
    const std::string record = player.waitForRecord();
    EXPECT_NE(record.find("args=package=com.example.game\n"), std::string::npos) << record;
    EXPECT_NE(record.find("uid=" + std::to_string(::getuid()) + "\n"), std::string::npos) << record;
    killMainExe();
    // The ended player is not this test's child: it leaves the process list once its reaper has seen it.
    bool gone = false;
    // Polls 300 times at 10 ms.
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = !playerRunning();
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

}  // namespace
