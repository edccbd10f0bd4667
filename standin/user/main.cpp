// mirelo-main-job --folder <dir> [--interactive]
// The whole job on the built-in default: the stand-in services on loopback serving the signed package,
// the program published under an offer's name in a private home. --interactive leaves the window to the
// user; otherwise the window is worked here (Install, wait). Prints what the run left behind and ends with
// one line saying whether it succeeded (exit status 0) or not (1).

#include <cstdio>
#include <cstring>
#include <string>

#include "standin/user/job_steps.h"
#include "standin/user/main_job.h"

namespace {

constexpr std::chrono::minutes kWholeRun{3};

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool interactive = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--interactive") == 0)
            interactive = true;
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = argv[++i];
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: %s --folder <dir> [--interactive]\n", argv[0]);
        return 2;
    }
    // The game service knows the offer's game, so that the run ends with the game's launcher.
    standin::MainJob job(folder, {.packageFile = MIRELO_JOB_PACKAGE, .customGameJson = standin::kCustomGame});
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
    } else {
        error = standin::completeRun(job, kWholeRun);
    }
    std::printf("%s", standin::describeRun(job).c_str());
    std::printf("program log: %s/.local/share/downloader/downloader.log\n", job.home().c_str());
    if (error.empty())
        std::printf("RUN SUCCEEDED: the player was installed into %s and is running\n",
                    job.installFolder().c_str());
    else
        std::printf("RUN FAILED: %s\n", error.c_str());
    return error.empty() ? 0 : 1;
}
