/*
 * Tests RegKey and registry_store, which keep registry-style keys and values in one INI file per
 * root under the XDG config directory. Keys are created or opened by backslash-separated paths and
 * values are read and written by name, with case ignored on lookup and the empty value name stored
 * as @. Failures return kReg codes and are logged without values. The tests also cover file and
 * directory modes, recovery from a corrupt store, and concurrent writers in several processes.
 */
#include "utility/reg_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"

using namespace utility;
using utility_test::readText;
using utility_test::writeText;

namespace {

class RegKeyTest : public ::testing::Test {
  protected:
    // The current-user store under the config directory of the temporary home, where
    // registry_store::path puts it, as the next test checks.
    std::string store() const { return home_.path("config/orvelle-registry/HKEY_CURRENT_USER.ini"); }

    utility_test::TempHome home_;
    standin::LogCapture log_;
};

TEST_F(RegKeyTest, StoreLivesUnderXdgConfigHome) {
    EXPECT_EQ(registry_store::path(RegRoot::CurrentUser), store());
    EXPECT_EQ(registry_store::path(RegRoot::LocalMachine),
              home_.path("config/orvelle-registry/HKEY_LOCAL_MACHINE.ini"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(registry_store::path(RegRoot::CurrentUser),
              home_.path(".config/orvelle-registry/HKEY_CURRENT_USER.ini"));
}

TEST_F(RegKeyTest, CreateWriteReadAndReopen) {
    RegKey key;
    ASSERT_EQ(key.RegCreate(RegRoot::CurrentUser, "Software\\mr\\vurezeda"), kRegSuccess);
    EXPECT_EQ(key.RegWrite("pcidex", "c2VhbGVk"), kRegSuccess);
    EXPECT_EQ(key.RegWrite("", "default"), kRegSuccess);
    key.close();

    RegKey reader;
    // The path and value name differ from the written ones only in case, and still match.
    ASSERT_EQ(reader.RegRegOpen(RegRoot::CurrentUser, "software\\MR\\Vurezeda", kKeyRead), kRegSuccess);
    std::string text;
    EXPECT_EQ(reader.RegRead("PCIDEX", text), kRegSuccess);
    EXPECT_EQ(text, "c2VhbGVk");
    EXPECT_EQ(reader.RegRead("", text), kRegSuccess);
    EXPECT_EQ(text, "default");
    // The file keeps the case used when the key was created and writes the empty value name as @.
    EXPECT_EQ(readText(store()), "[Software\\mr\\vurezeda]\npcidex=c2VhbGVk\n@=default\n");

    struct stat st {};
    ASSERT_EQ(::stat(store().c_str(), &st), 0);
    // The store file is open to its owner only (0600), and so is its directory (0700).
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(home_.path("config/orvelle-registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A run without failures logs nothing.
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(RegKeyTest, ParentKeysExistThroughTheirChildren) {
    RegKey key;
    ASSERT_EQ(key.RegCreate(RegRoot::CurrentUser, "Software\\mr\\vurezeda"), kRegSuccess);
    RegKey parent;
    // A key exists when a stored key lies below it, but only at whole path segments. Software\m is
    // no match for Software\mr, and the other root holds nothing.
    EXPECT_EQ(parent.RegRegOpen(RegRoot::CurrentUser, "Software\\mr", kKeyRead), kRegSuccess);
    EXPECT_EQ(parent.RegRegOpen(RegRoot::CurrentUser, "Software\\m", kKeyRead), kRegNotFound);
    EXPECT_EQ(parent.RegRegOpen(RegRoot::LocalMachine, "Software\\mr", kKeyRead), kRegNotFound);
    EXPECT_TRUE(log_.contains("utility::RegKey::RegRegOpen: open reg = Software\\m, lastError = 2"));
}

TEST_F(RegKeyTest, FailuresReturnTheirCodesAndNeverLogValues) {
    RegKey key;
    std::string text = "untouched";
    // A key that was never opened returns kRegNoKey. The log names the value but never shows its
    // contents.
    EXPECT_EQ(key.RegRead("pcid", text), kRegNoKey);
    EXPECT_EQ(key.RegWrite("pcid", "secret-value"), kRegNoKey);
    EXPECT_TRUE(log_.contains("utility::RegKey::RegRead: m_hKey is null, query reg = pcid"));
    EXPECT_TRUE(log_.contains("utility::RegKey::RegWrite: m_hKey is null, query reg = pcid"));

    ASSERT_EQ(key.RegCreate(RegRoot::CurrentUser, "Software\\k"), kRegSuccess);
    EXPECT_EQ(key.RegRead("missing", text), kRegNotFound);
    EXPECT_TRUE(log_.contains("utility::RegKey::RegRead: read reg lastError = 2"));
    // What the store cannot hold is refused, and the store stays readable.
    const std::pair<std::string, std::string> unstorable[] = {
        {"multi", "secret\nvalue"},
        {"latin1", "secret caf\xE9"},
        {"nul", std::string("secret\0value", 12)},
        {"caf\xE9", "secret"},
    };
    // Newlines, bytes that are not UTF-8, NUL bytes and names that are not UTF-8 are refused with
    // kRegInvalidParameter. Their logged lastError 22 is EINVAL.
    for (const auto& [name, value] : unstorable)
        EXPECT_EQ(key.RegWrite(name, value), kRegInvalidParameter) << name;
    EXPECT_TRUE(log_.contains("utility::RegKey::RegWrite: write reg 1 lastError = 22"));
    EXPECT_EQ(key.RegCreate(RegRoot::CurrentUser, "Software\\caf\xE9"), kRegInvalidParameter);
    ASSERT_EQ(key.RegCreate(RegRoot::CurrentUser, "Software\\k"), kRegSuccess);

    // A value of kReadBufferSize - 1 bytes reads back whole. One byte more reads as kRegMoreData,
    // with the text cut to kReadBufferSize - 1 bytes.
    EXPECT_EQ(key.RegWrite("long", std::string(RegKey::kReadBufferSize - 1, 'x')), kRegSuccess);
    EXPECT_EQ(key.RegRead("long", text), kRegSuccess);
    EXPECT_EQ(key.RegWrite("long", std::string(RegKey::kReadBufferSize, 'x')), kRegSuccess);
    EXPECT_EQ(key.RegRead("long", text), kRegMoreData);
    EXPECT_EQ(text.size(), RegKey::kReadBufferSize - 1);

    RegKey readOnly;
    ASSERT_EQ(readOnly.RegRegOpen(RegRoot::CurrentUser, "Software\\k", kKeyRead), kRegSuccess);
    // A key opened with kKeyRead refuses writes with kRegAccessDenied.
    EXPECT_EQ(readOnly.RegWrite("long", "x"), kRegAccessDenied);
    // A path made only of separators names no key and is refused with an empty name in the log.
    EXPECT_EQ(key.RegCreate(RegRoot::CurrentUser, "\\\\"), kRegInvalidParameter);
    EXPECT_TRUE(log_.contains("utility::RegKey::RegCreate: create reg  lastError = 22"));

    // Every refused value above contains "secret", so no log line may contain it.
    for (const auto& line : log_.lines())
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(RegKeyTest, CorruptStoreReadsAsEmptyAndIsMovedAsideBeforeTheNextWrite) {
    ::mkdir(home_.path("config").c_str(), 0700);
    ::mkdir(home_.path("config/orvelle-registry").c_str(), 0700);
    // The explicit length 30 keeps the NUL and 0xFF bytes in the string. They make the file
    // unreadable as INI, so it reads as empty.
    const std::string corrupt("[Software\\mr]\nkey=v\n\0\xFF garbage", 30);
    writeText(store(), corrupt);
    RegKey key;
    // The corrupt file reads as empty, so even the key written in it is not found.
    EXPECT_EQ(key.RegRegOpen(RegRoot::CurrentUser, "Software\\mr", kKeyRead), kRegNotFound);
    ASSERT_EQ(key.RegCreate(RegRoot::CurrentUser, "Software\\mr"), kRegSuccess);
    EXPECT_EQ(key.RegWrite("k", "v"), kRegSuccess);
    // The first write replaces the store with only the new data. The old file is first moved aside
    // under a .corrupt- suffix with its bytes unchanged.
    EXPECT_EQ(readText(store()), "[Software\\mr]\nk=v\n");
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path("config/orvelle-registry")))
        if (entry.path().filename().string().starts_with("HKEY_CURRENT_USER.ini.corrupt-"))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readText(kept[0]), corrupt);
    EXPECT_TRUE(log_.contains("is corrupt, moved aside to " + kept[0]));
}

// Each of 4 child processes writes 40 distinct names to one shared key and exits with its failure
// count. The parent checks that every child exited 0 and that all 4 × 40 = 160 values are in the
// file, so no writer overwrote another.
TEST_F(RegKeyTest, WritersInSeveralProcessesLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kValuesEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegKey key;
            int failures = key.RegCreate(RegRoot::CurrentUser, "Software\\race") != kRegSuccess;
            for (int i = 0; i < kValuesEach; ++i)
                failures +=
                    key.RegWrite("p" + std::to_string(p) + "_" + std::to_string(i), "v") != kRegSuccess;
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile ini;
    ASSERT_TRUE(registry_store::read(RegRoot::CurrentUser, ini));
    EXPECT_EQ(ini.values("Software\\race").size(), static_cast<size_t>(kProcesses * kValuesEach));
}

}  // namespace
