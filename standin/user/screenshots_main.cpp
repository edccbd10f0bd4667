// mirelo-screenshots --folder <dir> --out <dir>
// Screenshots of the main window at each stage of a real run of a game offer on the X display it is
// given: the start page, the package download, the installation and the game's APK page. The transfers
// and the installer are slowed down on the stand-in side so that each stage stays on screen long enough.
// Writes <out>/1-start.png ... 4-apk.png; exit status 1 when a stage was not reached.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "standin/user/job_steps.h"
#include "standin/user/main_job.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kStage{60};

// Captures the main window once it has had `settle` to paint what it shows now.
bool shoot(const standin::WindowDriver& driver, const std::string& path, std::chrono::milliseconds settle) {
    std::this_thread::sleep_for(settle);
    const auto window = driver.windowOf(standin::kMainWindow);
    const bool shot = window && standin::captureWindow(*window, path);
    std::printf("%s %s\n", shot ? "wrote" : "COULD NOT WRITE", path.c_str());
    return shot;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
    }
    if (folder.empty() || out.empty()) {
        std::fprintf(stderr, "usage: %s --folder <dir> --out <dir>\n", argv[0]);
        return 2;
    }
    standin::MainJob job(folder, {.offerName = "mirelo9_com.example.game_10086_2233_0_x.run",
                                  .environment = {"MIRELO_STANDIN_INSTALL_SLOW_MS=5000"},
                                  .packageFile = MIRELO_JOB_PACKAGE,
                                  .profileJson = standin::kGameProfile});
    if (!job.ready()) {
        std::fprintf(stderr, "%s\n", job.error().c_str());
        return 1;
    }
    std::ofstream(job.services().filesFolder() / "game.apk") << std::string(4 << 20, 'a');
    job.services().setFault(R"({"path": "/mirelo9.run", "rateLimit": 524288})");
    job.services().setFault(R"({"path": "/game.apk", "rateLimit": 262144})");

    const standin::WindowDriver driver(job.start());
    bool all = driver.waitForWindow(standin::kMainWindow, kStage) && shoot(driver, out + "/1-start.png", 2s);
    all = all && standin::pressInstall(job, driver, kStage).empty() &&
          shoot(driver, out + "/2-download.png", 2s);
    // The installer's step at 30 % lasts 5 s: the shot lands inside it, before the APK stage.
    all =
        all && job.waitForLog("install progress: 30", kStage) && shoot(driver, out + "/3-installing.png", 2s);
    for (auto end = std::chrono::steady_clock::now() + kStage;
         all && !standin::requested(job, "/game.apk");) {
        if (std::chrono::steady_clock::now() >= end)
            all = false;
        std::this_thread::sleep_for(100ms);
    }
    all = all && shoot(driver, out + "/4-apk.png", 2s);
    job.stop();
    return all ? 0 : 1;
}
