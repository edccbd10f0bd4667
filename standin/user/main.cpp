// mirelo-main-job --folder <dir> [--interactive | --wayland] [--as USER | --sudo-from USER |
//                 --pkexec-from USER]
// The whole job on the built-in default: the stand-in services on loopback serving the signed package,
// the program published under an offer's name in a private home. Run as root, --as starts the program as
// USER in USER's home, and --sudo-from and --pkexec-from start it as root the way sudo or pkexec would for
// USER (HOME a folder of the job standing in for root's). --interactive leaves the window to the
// user; otherwise the window is worked here (Install, wait): on the X display by clicks, or with --wayland
// under a headless weston of the job's own through the accessibility bus, as a screen reader works it
// (the program started by this process's user). Prints what the run left behind and ends with one line
// saying whether it succeeded (exit status 0) or not (1).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "standin/user/accessible_windows.h"
#include "standin/user/job_steps.h"
#include "standin/user/main_job.h"
#include "standin/user/wayland_session.h"

namespace {

constexpr std::chrono::minutes kWholeRun{3};

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool interactive = false;
    bool wayland = false;
    standin::StartAs startAs = standin::StartAs::Caller;
    std::string user;
    const std::pair<const char*, standin::StartAs> starts[] = {{"--as", standin::StartAs::User},
                                                               {"--sudo-from", standin::StartAs::Sudo},
                                                               {"--pkexec-from", standin::StartAs::Pkexec}};
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const auto& [option, how] : starts) {
            if (std::strcmp(argv[i], option) == 0 && i + 1 < argc) {
                startAs = how;
                user = argv[++i];
                known = true;
            }
        }
        if (known)
            continue;
        if (std::strcmp(argv[i], "--interactive") == 0)
            interactive = true;
        else if (std::strcmp(argv[i], "--wayland") == 0)
            wayland = true;
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = argv[++i];
        else
            usage = true;
    }
    if (folder.empty() || usage || (wayland && (interactive || startAs != standin::StartAs::Caller))) {
        std::fprintf(stderr,
                     "usage: %s --folder <dir> [--interactive | --wayland] [--as USER | --sudo-from USER | "
                     "--pkexec-from USER] (--wayland starts the program as the caller)\n",
                     argv[0]);
        return 2;
    }
    std::unique_ptr<standin::WaylandSession> session;
    if (wayland) {
        // Nothing here uses an X display, and one would lead the accessibility library to the desktop's own
        // accessibility bus instead of the session's.
        unsetenv("DISPLAY");
        session = std::make_unique<standin::WaylandSession>(std::filesystem::path(folder) / "wayland");
        if (!session->ready()) {
            std::printf("RUN FAILED: %s\n", session->error().c_str());
            return 1;
        }
    }
    // The game service knows the offer's game, so that the run ends with the game's launcher.
    standin::MainJob job(
        folder, {.environment = session ? session->environment() : std::vector<std::string>{},
                 .removedEnvironment =
                     session ? standin::WaylandSession::removedEnvironment() : std::vector<std::string>{},
                 .packageFile = MIRELO_JOB_PACKAGE,
                 .customGameJson = standin::kCustomGame,
                 .startAs = startAs,
                 .user = user});
    if (!job.ready()) {
        std::printf("RUN FAILED: %s\n", job.error().c_str());
        return 1;
    }
    std::printf("stand-in services on %s\nprogram: %s\nprivate home: %s\n", job.services().baseUrl().c_str(),
                job.program().c_str(), job.home().c_str());
    std::fflush(stdout);

    standin::StepError error;
    if (interactive) {
        job.start();
        if (!job.waitForExit(std::chrono::hours(24)))
            error = "the program did not end";
        else if (job.playerRecord().empty())
            error = "the player was not started";
    } else if (session) {
        std::printf("weston socket: %s\n", session->socket().c_str());
        std::fflush(stdout);
        const standin::AccessibleWindows windows(job.start());
        error = standin::completeRun(job, windows, kWholeRun);
    } else {
        error = standin::completeRun(job, kWholeRun);
    }
    std::printf("%s", standin::describeRun(job).c_str());
    std::printf("program log: %s/.local/share/downloader/downloader.log\n", job.home().c_str());
    if (!job.rootHome().empty())
        std::printf("stand-in for root's home: %s\n", job.rootHome().c_str());
    // Checked again right before saying so.
    if (error.empty() && !job.playerAlive())
        error = "the player is not running";
    if (error.empty())
        std::printf("RUN SUCCEEDED: the player was installed into %s and is running\n",
                    job.installFolder().c_str());
    else
        std::printf("RUN FAILED: %s\n", error.c_str());
    return error.empty() ? 0 : 1;
}
