#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "download/signature/package_signature.h"
#include "standin/services/harness/temp_folder.h"
#include "standin/signer/package_layout.h"
#include "utility/unique_fd.h"

extern char** environ;

namespace {

const std::string kPublishers = MIRELO_TEST_PUBLISHERS;

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the program held by `fd` as an installer step would, and collects what it prints.
ProgramRun runFromDescriptor(int fd) {
    ProgramRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    utility::UniqueFd readEnd(pipeFds[0]);
    utility::UniqueFd writeEnd(pipeFds[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(writeEnd.get(), STDOUT_FILENO);
        char name[] = "probe-installer";
        char* const argv[] = {name, nullptr};
        ::fexecve(fd, argv, environ);
        ::_exit(127);
    }
    writeEnd.reset();
    char buffer[4096];
    ssize_t got = 0;
    while ((got = utility::readFull(readEnd.get(), buffer, sizeof buffer)) > 0)
        run.out.append(buffer, static_cast<std::size_t>(got));
    ::waitpid(child, &run.status, 0);
    return run;
}

TEST(CheckAndRunTest, RunsTheCheckedBytesWhateverHappensToTheFileAfterwards) {
    standin::TempFolder folder;
    const std::string package = folder.file("package.run");
    std::filesystem::copy_file(MIRELO_PROBE_PACKAGE, package);
    const std::vector<std::string> anchors{kPublishers + "/publisher-ca.pem"};
    // A writer that opened the file before the check, as a download that still runs would have.
    const utility::UniqueFd writer = utility::openRegularFile(package, O_WRONLY);
    ASSERT_TRUE(writer);

    std::string why;
    const std::optional<download::VerifiedPackage> verified =
        download::openVerifiedPackage(package, anchors, &why);
    ASSERT_TRUE(verified) << why;
    const std::optional<standin::PackageTrailer> trailer =
        standin::readPackageTrailer(verified->fd.get(), verified->contentSize);
    ASSERT_TRUE(trailer);
    const std::string payload =
        standin::readFile(package).substr(trailer->payloadOffset, trailer->payloadSize);
    // The package was padded to 1 MiB before it was signed.
    EXPECT_EQ(verified->contentSize, 1u << 20);
    EXPECT_NE(payload.find("The probe installer prints this payload."), std::string::npos);

    // The writer changes the payload on disk after the check; the file is no longer the signed one.
    ASSERT_TRUE(
        utility::pwriteFull(writer.get(), "EVIL", 4, static_cast<off_t>(trailer->payloadOffset + 512)));
    EXPECT_FALSE(download::checkPackageSignature(package, anchors));
    // Nobody can change the checked copy either, this process included.
    EXPECT_EQ(::write(verified->fd.get(), "x", 1), -1);
    EXPECT_NE(::ftruncate(verified->fd.get(), 0), 0);

    const ProgramRun run = runFromDescriptor(verified->fd.get());
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.out, payload);
}

}  // namespace
