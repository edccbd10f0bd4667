/*
 * Runs install_player and runInstaller on a package from install_test::buildPackage inside a
 * PrivateHome, then checks what the run leaves behind. Those checks cover installed programs, the
 * InstallDir value under the edition's key, the install log and the IPC messages the installer
 * sends on the downloader channel. The fixture opens that channel before each test, and run()
 * drains TestMainContext afterwards so queued messages reach Channel before the checks. ScopedKnob
 * sets environment variables that make the installer fail, stay silent or hang.
 */
#include "install/run/installer_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "standin/services/harness/temp_folder.h"
#include "tests/install/package_builder.h"
#include "tests/support/private_home.h"
#include "tests/tasks/main_context.h"
#include "utility/ipc/channel_codes.h"
#include "utility/ipc/window_ipc.h"
#include "utility/process_list.h"
#include "utility/reg_key.h"
#include "utility/unique_fd.h"

using namespace install;

namespace {

struct Message {
    std::uint32_t code;
    std::uint64_t wParam;
};

// Keeps every message in arrival order; the third IPC argument is dropped.
class Channel : public utility::IWindowIPCHandle {
  public:
    void onHandleWindowIPC(std::uint32_t code, std::uint64_t wParam, std::int64_t) override {
        messages.push_back({code, wParam});
    }
    std::vector<Message> messages;
};

class ScopedKnob {
  public:
    // A null value leaves any existing variable in place, but the destructor unsets it either way.
    ScopedKnob(const char* name, const char* value) : name_(name) {
        if (value)
            ::setenv(name, value, 1);
    }
    ~ScopedKnob() { ::unsetenv(name_); }

  private:
    // Only the pointer is kept, so the name must outlive the knob; the string literals used here
    // do.
    const char* name_;
};

class InstallerRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Opened first so that messages sent while the installer runs are received into received_.
        ASSERT_TRUE(channel_.create(utility::kDownloaderChannelName, &received_));
        packagePath_ = home_.file("dl/mrinst_0900020302.exe");
        // The comma expression writes dl/.keep first, which creates the dl folder, then builds the
        // package there; only the build result is asserted.
        ASSERT_TRUE((home_.write("dl/.keep", ""), install_test::buildPackage(packagePath_))) << packagePath_;
    }

    // Opens the package as the signature check leaves it: read-only.
    utility::UniqueFd openPackage() const {
        return utility::UniqueFd(::open(packagePath_.c_str(), O_RDONLY | O_CLOEXEC));
    }

    int run(const std::string& folder, unsigned waitMs, std::vector<std::string>* reasons = nullptr) {
        // Each call opens its own descriptor, which is closed when package leaves scope after the
        // run. The reason callback ignores reasons when no vector is given.
        const utility::UniqueFd package = openPackage();
        const int code = install_player(package.get(), packagePath_, installerArguments("10086", folder),
                                        waitMs, [reasons](const std::string& r) {
                                            if (reasons)
                                                reasons->push_back(r);
                                        });
        context_.drain();
        return code;
    }

    test_support::PrivateHome home_;
    TestMainContext context_;
    Channel received_;
    utility::WindowIPC channel_;
    std::string packagePath_;
};

TEST(InstallerCommandLine, OptionsStayWholeArguments) {
    // installerParamText quotes the path as display text. installerArguments instead yields
    // separate argv entries, so the quote and '-path=' inside the openid stay inside args[2] and
    // cannot add an option.
    EXPECT_EQ(installerParamText("10086", "/home/u/My Games/orvelle/"),
              "-silence -downloader -openid=10086 -path=\"/home/u/My Games/orvelle/\"");
    const auto args = installerArguments("a b\" -path=/etc", "/home/u/x y/");
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[2], "-openid=a b\" -path=/etc");
    EXPECT_EQ(args[3], "-path=/home/u/x y/");
}

TEST(InstallerCompletion, TimeOutFailsOnlyWithoutSuccess) {
    // Only a timeout counts as failure, and not once the state has reached InstallSucceeded. A
    // normal end never fails, even after InstallFailed.
    EXPECT_FALSE(completionIsFailure(kInstallerEnded, RunState::Installing));
    EXPECT_FALSE(completionIsFailure(kInstallerEnded, RunState::InstallFailed));
    EXPECT_TRUE(completionIsFailure(kInstallerTimedOut, RunState::Installing));
    EXPECT_FALSE(completionIsFailure(kInstallerTimedOut, RunState::InstallSucceeded));
}

TEST_F(InstallerRunTest, InstallsFromTheCheckedDescriptor) {
    const std::string folder = home_.file("My Games/orvelle/Mirelo14/");
    // Opened before the swap below, so this descriptor still reaches the built package after the
    // rename. The checks pass only if the run installs from it rather than from the one-line
    // script now at the path.
    const utility::UniqueFd package = openPackage();
    // What lies at the path now is not what was checked; the run must not care.
    ASSERT_EQ(::rename(packagePath_.c_str(), (packagePath_ + ".old").c_str()), 0);
    home_.write("dl/mrinst_0900020302.exe", "#!/bin/sh\nexit 0\n");
    const int code = install_player(package.get(), packagePath_, installerArguments("10086", folder), 20000,
                                    [](const std::string&) {});
    context_.drain();
    EXPECT_EQ(code, kInstallerEnded);
    // All five payload programs must exist in the install folder and be executable by their owner.
    for (const char* name : {"vurezeda", "qvconsole", "qvmultiplayer", "qvmultiplayerex", "bugreport"}) {
        struct stat st {};
        EXPECT_EQ(::stat((folder + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(st.st_mode & S_IXUSR) << name;
    }
    utility::RegKey key;
    std::string recorded;
    // The install folder is recorded under the current user's edition key with its trailing slash.
    ASSERT_EQ(key.RegRegOpen(utility::RegRoot::CurrentUser, "Software\\orvelle\\Mirelo14", utility::kKeyRead),
              utility::kRegSuccess);
    EXPECT_EQ(key.RegRead("InstallDir", recorded), utility::kRegSuccess);
    EXPECT_EQ(recorded, folder);
    // Only the first message, progress, and the last, success, are checked.
    ASSERT_FALSE(received_.messages.empty());
    EXPECT_EQ(received_.messages.front().code, utility::kMsgInstallProgress);
    EXPECT_EQ(received_.messages.back().code, utility::kMsgInstallSuccess);
    EXPECT_NE(standin::readFile(home_.dataDir() + "/orvelle9/log/qvinstall.log").find("install complete"),
              std::string::npos);
}

TEST_F(InstallerRunTest, FailureRows) {
    struct Case {
        const char* knob;
        const char* value;
        unsigned waitMs;
        int code;
        std::uint32_t lastMessage;
        std::uint64_t wParam;
    } cases[] = {
        {"MIRELO_STANDIN_INSTALL_FAIL", "1603", 20000, kInstallerEnded, utility::kMsgInstallError, 1603},
        {"MIRELO_STANDIN_INSTALL_SILENT", "1", 20000, kInstallerEnded, 0, 0},
        {"MIRELO_STANDIN_INSTALL_HANG", "1", 300, kInstallerTimedOut, utility::kMsgInstallProgress, 1},
    };
    for (const auto& c : cases) {
        // Cleared per row because the channel lives for the whole test.
        received_.messages.clear();
        // Destroyed at the end of each iteration, so a knob never carries into the next row.
        const ScopedKnob knob(c.knob, c.value);
        std::vector<std::string> reasons;
        EXPECT_EQ(run(home_.file("g/"), c.waitMs, &reasons), c.code) << c.knob;
        EXPECT_TRUE(reasons.empty()) << c.knob;
        if (c.lastMessage == 0) {
            EXPECT_TRUE(received_.messages.empty()) << c.knob;
        } else {
            ASSERT_FALSE(received_.messages.empty()) << c.knob;
            EXPECT_EQ(received_.messages.back().code, c.lastMessage) << c.knob;
            EXPECT_EQ(received_.messages.back().wParam, c.wParam) << c.knob;
        }
    }
    // The hung installer runs under the package's own name.
    EXPECT_EQ(utility::process::killProcessTree("mrinst_0900020302.exe"), 1);
}

TEST_F(InstallerRunTest, PackageThatCannotRunIsReported) {
    const std::string notProgram = home_.write("dl/broken.exe", "not a program");
    ::chmod(notProgram.c_str(), 0644);
    const utility::UniqueFd package(::open(notProgram.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<std::string> reasons;
    // A package that cannot be executed is reported as kInstallerNotStarted with exactly one
    // reason.
    EXPECT_EQ(install_player(package.get(), notProgram, installerArguments("1", "/tmp/x/"), 1000,
                             [&](const std::string& r) { reasons.push_back(r); }),
              kInstallerNotStarted);
    ASSERT_EQ(reasons.size(), 1u);
    // rfind starting at 0 can only match at the front, so this is a prefix check; the code after
    // the prefix must not be 0.
    EXPECT_EQ(reasons[0].rfind("runerror_", 0), 0u) << reasons[0];
    EXPECT_NE(reasons[0], "runerror_0");
}

TEST_F(InstallerRunTest, RunReportsMissingPackageAndWritesCachePath) {
    const std::string cacheFile = home_.file("data/mrdownloader/cachepath.data");
    struct Case {
        bool cacheFolder;
        bool packageAtPath;
    } cases[] = {{true, true}, {false, false}};
    // Both rows return kInstallerEnded, call the close hook once and emit 'start_install'. A
    // packagePath with nothing there adds the reason 'no_path', while the run still proceeds from
    // the descriptor. The package path is written to cachePathFile only when that file's folder
    // already exists; otherwise the test expects an empty read.
    for (const auto& c : cases) {
        if (c.cacheFolder)
            home_.write("data/mrdownloader/old", "");
        std::vector<std::string> reasons, events;
        int closed = 0;
        InstallerRun run;
        run.openId = "10086";
        run.installFolder = home_.file("g/");
        run.packagePath = c.packageAtPath ? packagePath_ : home_.file("dl/gone.exe");
        const utility::UniqueFd package = openPackage();
        run.packageFd = package.get();
        run.waitMs = 20000;
        run.cachePathFile = c.cacheFolder ? cacheFile : home_.file("nowhere/cachepath.data");
        // Hooks in order: close, event and reason, each counting or recording into the locals
        // above.
        InstallerHooks hooks{[&] { ++closed; }, [&](const char* e) { events.push_back(e); },
                             [&](const std::string& r) { reasons.push_back(r); }};
        EXPECT_EQ(runInstaller(run, hooks), kInstallerEnded);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(events, std::vector<std::string>{"start_install"});
        EXPECT_EQ(reasons,
                  c.packageAtPath ? std::vector<std::string>{} : std::vector<std::string>{"no_path"});
        EXPECT_EQ(standin::readFile(run.cachePathFile), c.cacheFolder ? run.packagePath : "");
    }
}

TEST_F(InstallerRunTest, DamagedPayloadIsAnInstallerError) {
    std::string bytes = standin::readFile(packagePath_);
    ASSERT_GT(bytes.size(), 24u);
    // size - 24 lies before the last 16 bytes, the payload offset and length written by
    // buildPackage. The changed byte makes the run end with an error message and no installed
    // player.
    bytes[bytes.size() - 24] = 'X';
    home_.write("dl/mrinst_0900020302.exe", bytes);
    ::chmod(packagePath_.c_str(), 0755);
    EXPECT_EQ(run(home_.file("g/"), 20000), kInstallerEnded);
    ASSERT_FALSE(received_.messages.empty());
    EXPECT_EQ(received_.messages.back().code, utility::kMsgInstallError);
    EXPECT_FALSE(std::filesystem::exists(home_.file("g/vurezeda")));
}

}  // namespace
