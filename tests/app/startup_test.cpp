// The real program, started as published copies under a private HOME, data and runtime folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/standin_process.h"
#include "tests/kit/private_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The first copy creates this file in XDG_RUNTIME_DIR once it listens on its channel; the tests
// wait for the file to appear and expect it to be gone after shutdown.
constexpr char kChannelFile[] = "{2266E930-7040-4A6B-B7C8-E44663785cdd}.sock";
// The collection service takes a salt of 19 characters.
constexpr char kSalt[] = "St4rtSalt0815QwEr7T";
// Passed to writeSettingsFile together with the salt whenever the settings file is written.
constexpr long long kMultiplier = 7901;

// The whole file is read as bytes; a file that cannot be opened gives "".
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the log holds a record with this tag and exactly this message.
bool hasRecord(const std::string& log, const std::string& tag, const std::string& message) {
    // A record reads "\t<tag>\t(" … "):" <message> "\r\n". Every occurrence of the head is tried,
    // and the first "):" after it must be followed by exactly the message and CRLF, so "clear end"
    // does not match a record "clear ended".
    const std::string head = "\t" + tag + "\t(";
    for (auto at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const auto colon = log.find("):", at + head.size());
        if (colon != std::string::npos && log.compare(colon + 2, message.size() + 2, message + "\r\n") == 0)
            return true;
    }
    return false;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    // The search moves on by one character, so matches may overlap: countOf("aaa", "aa") is 2.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's to give each test its own root, removed whole in TearDown. The
        // runtime folder is restricted to its owner, as XDG_RUNTIME_DIR must be.
        char pattern[] = "/tmp/mirelo-startup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        dataHome_ = root_ / "data";
        // Every host on a closed loopback port unless a test brings the stand-in services.
        settingsFile_ = root_ / "settings.ini";
        ASSERT_TRUE(standin::writeSettingsFile(settingsFile_, "http://127.0.0.1:1", kSalt, kMultiplier));
    }

    void TearDown() override { fs::remove_all(root_); }

    // A copy of the program under `name`, linked where possible as published copies are.
    fs::path publish(const std::string& name) {
        const fs::path copy = root_ / name;
        // A hard link keeps the program file's identity under the new name; when linking fails,
        // for example across file systems, a full copy is made instead.
        if (::link(DOWNLOADER_PROGRAM, copy.c_str()) != 0)
            fs::copy_file(DOWNLOADER_PROGRAM, copy);
        return copy;
    }

    std::vector<std::string> environment(bool withDisplay) const {
        // The environment is built from scratch rather than inherited: the private folders, a
        // memory settings backend, NO_AT_BRIDGE to keep GTK off the accessibility bus, and the
        // settings file, plus PATH and the sanitizer options when they are set.
        std::vector<std::string> env = {
            "HOME=" + (root_ / "home").string(),
            "XDG_DATA_HOME=" + dataHome_.string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(),
            "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
            "GSETTINGS_BACKEND=memory",
            "NO_AT_BRIDGE=1",
            "MIRELO_SETTINGS=" + settingsFile_.string(),
        };
        for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        // Without withDisplay the display variables are left out, so the program can find no
        // display.
        if (withDisplay) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
                if (const char* value = std::getenv(name))
                    env.push_back(std::string(name) + "=" + value);
        }
        return env;
    }

    // extraEnv entries come after the standard ones. The argv and envp pointers point into strings
    // that outlive posix_spawn. Standard error is appended to stderr.txt, so output from several
    // starts accumulates there. Returns -1 when the spawn fails.
    pid_t start(const fs::path& program, const std::vector<std::string>& args, bool withDisplay = true,
                const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> env = environment(withDisplay);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = (root_ / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_t pid = -1;
        const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return result == 0 ? pid : -1;
    }

    static int exitCode(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        // A process ended by a signal is reported as 128 plus the signal number, as a shell
        // reports it: an uncaught SIGTERM gives 143. A failed waitpid gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Waits until the first copy receives on its channel; false when it ended instead.
    bool waitUntilReceiving(pid_t pid) const {
        const fs::path channel = root_ / "runtime" / kChannelFile;
        // Polls every 10 ms with no deadline. If the process ends first, waitpid with WNOHANG
        // reaps it and the wait returns false.
        while (!fs::exists(channel)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The log is read from the data folder in use, so a test that changes dataHome_ reads from the
    // new place.
    std::string log() const { return readFile(dataHome_ / "downloader" / "downloader.log"); }

    // Waits until the log holds `part` (the log is written in batches); false after 20 s.
    bool waitForLog(const std::string& part) const {
        // 2000 tries of 10 ms each make the 20 s limit.
        for (int i = 0; i < 2000 && log().find(part) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return log().find(part) != std::string::npos;
    }

    fs::path root_;
    fs::path settingsFile_;
    fs::path dataHome_;
};

TEST_F(StartupTest, SecondCopyRaisesTheFirstWhichRunsOn) {
    ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
    standin::StandinProcess service(root_ / "service", settingsFile_.string());
    ASSERT_TRUE(service.running()) << service.error();
    ASSERT_TRUE(standin::writeSettingsFile(settingsFile_, service.baseUrl(), kSalt, kMultiplier));
    const fs::path first = publish("mirelo9_com.example.game_10086_2233_1_x.run");
    const fs::path second = publish("setup.exe");

    const pid_t firstPid =
        start(first, {"name=Game", "One|package=com.example.game|apkurl=http://127.0.0.1/g.apk"});
    ASSERT_GT(firstPid, 0);
    ASSERT_TRUE(waitUntilReceiving(firstPid));
    const pid_t secondPid = start(second, {});
    ASSERT_GT(secondPid, 0);
    // The second copy hands over to the first and ends with status 0; the first logs message 11123
    // and raises its existing window.
    EXPECT_EQ(exitCode(secondPid), 0);
    ASSERT_TRUE(waitForLog("onHandleWindowIPC, msg = 11123\r\n"));
    EXPECT_TRUE(waitForLog("QVDownloaderModel::popupExistPwnd exist\r\n"));
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the first copy is still running.
    EXPECT_EQ(waitpid(firstPid, &status, WNOHANG), 0) << "the first copy must run on";
    // The window was shown at the start and again for the second copy.
    EXPECT_EQ(countOf(log(), "player, create main window...\r\n"), 2);
    ASSERT_EQ(kill(firstPid, SIGTERM), 0);
    EXPECT_EQ(exitCode(firstPid), 0);

    const std::string text = log();
    // One "start run" record is written for each of the two copies.
    EXPECT_EQ(countOf(text, "):\r\n\r\n start run\r\n"), 2) << text;
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::init",
                          "QVDownloaderModel::exe filename= mirelo9_com.example.game_10086_2233_1_x"));
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::init",
                          "type: mirelo9, package:com.example.game, openID:10086 gameID 2233"));
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::init", "openid is 10086, package is com.example.game"));
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::init",
                          "cmdline is Game One, com.example.game, http://127.0.0.1/g.apk"));
    EXPECT_TRUE(hasRecord(text, "wWinMain",
                          "downloader start. version is : 26.04.21 "
                          "*******************************************************"));
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::popupExistPwnd", "CCmdLine::popupExistPwnd not exist"));
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::init", "QVDownloaderModel::exe filename= setup"));
    EXPECT_TRUE(
        hasRecord(text, "QVDownloaderModel::popupExistPwnd", "QVDownloaderModel::popupExistPwnd exist"));
    EXPECT_TRUE(hasRecord(text, "QVDownloaderImpl::entrance", "It's exist"));
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::clear", "clear end"));
    // The channel file must be removed when the first copy shuts down.
    EXPECT_FALSE(fs::exists(root_ / "runtime" / kChannelFile));
    // Only the first copy started a run; its reporter sent the event before it ended.
    std::string received;
    for (const std::string& batch : service.readLines("collection.jsonl"))
        received += batch;
    // Exactly one start_download event, carrying the first copy's base name, shows that the second
    // copy sent no report.
    EXPECT_EQ(countOf(received, R"("eventKey":"start_download")"), 1) << received;
    EXPECT_EQ(countOf(received, R"("ext_field":"mirelo9_com.example.game_10086_2233_1_x")"), 1) << received;
}

TEST_F(StartupTest, SignalsEndTheFirstCopy) {
    ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
    const fs::path program = publish("MIRELO9_pkg_12_x.bin");
    // The same published copy is started once for each signal, and both SIGTERM and SIGINT must
    // end it with status 0.
    for (const int signal : {SIGTERM, SIGINT}) {
        const pid_t pid = start(program, {});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitUntilReceiving(pid));
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_EQ(exitCode(pid), 0) << signal;
    }
    const std::string text = log();
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::init", "type: MIRELO9, package:pkg, openID:12 gameID "));
    // The raw "12" is logged as a candidate, but the openId that is used comes out as 999.
    EXPECT_TRUE(hasRecord(text, "QVDownloaderModel::init", "openid is 999, package is "));
    EXPECT_EQ(countOf(text, "quit on signal\r\n"), 2) << text;
    EXPECT_EQ(text.find("cmdline is"), std::string::npos);
    // A new machine identity is stored after the first frame, or by the shutdown when the signal came first.
    EXPECT_NE(readFile(root_ / "config" / "orvelle-registry" / "HKEY_CURRENT_USER.ini").find("pcidex="),
              std::string::npos);
}

TEST_F(StartupTest, DataFolderThatCannotBeMadeLeavesLoggingOff) {
    ASSERT_FALSE(kit_test::privateDisplay().empty()) << "Xvfb could not be started";
    // The data home is a regular file, so no log folder can be made inside it; the program must
    // still run, exit with 0 and leave the file unchanged.
    dataHome_ = root_ / "not-a-folder";
    std::ofstream(dataHome_) << "x";
    const fs::path program = publish("mirelo14_com.a.b_123_x.run");
    const pid_t pid = start(program, {});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitUntilReceiving(pid));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(exitCode(pid), 0);
    EXPECT_EQ(readFile(dataHome_), "x");
}

TEST_F(StartupTest, WithoutDisplayItNamesTheVariablesItReadLogsAndFails) {
    const fs::path program = publish("mirelo9_com.example.game_10086_2233_1_x.run");
    const std::string missingSocket = (root_ / "runtime" / "wayland-none").string();
    struct Case {
        std::vector<std::string> env;
        std::vector<std::string> said;
    };
    // In the first case no display variable is set; in the second all three are set but none can
    // be reached, and each value must appear quoted in the output.
    const Case cases[] = {
        {{}, {"DISPLAY is not set", "WAYLAND_DISPLAY is not set", "GDK_BACKEND is not set"}},
        // Set but unreachable: the values are shown, a control character as "?".
        {{"DISPLAY=:4242\x1b", "WAYLAND_DISPLAY=" + missingSocket, "GDK_BACKEND=wayland,x11"},
         {"DISPLAY=\":4242?\"", "WAYLAND_DISPLAY=\"" + missingSocket + "\"", "GDK_BACKEND=\"wayland,x11\""}},
    };
    for (const Case& c : cases) {
        // The previous case's stderr and log are removed, so each case's checks see only its own
        // run; that run must write exactly one wWinMain record.
        fs::remove(root_ / "stderr.txt");
        fs::remove_all(dataHome_ / "downloader");
        const pid_t pid = start(program, {}, false, c.env);
        ASSERT_GT(pid, 0);
        EXPECT_NE(exitCode(pid), 0);
        const std::string errors = readFile(root_ / "stderr.txt");
        EXPECT_NE(errors.find("no display found"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("error1"), std::string::npos) << errors;
        const std::string text = log();
        for (const std::string& part : c.said) {
            EXPECT_NE(errors.find(part), std::string::npos) << part << " in " << errors;
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        }
        EXPECT_EQ(countOf(text, "\twWinMain\t("), 1) << text;
    }
}

}  // namespace
