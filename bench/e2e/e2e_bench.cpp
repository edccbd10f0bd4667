// Run under a virtual X server: xvfb-run -a -s "-screen 0 1920x1080x24" bench/e2e/e2e_bench
//
// FirstPaintedFrame: from the program's process start to its main window mapped and showing pixels, as X
// reports them (every run with a new private home; the services are started before the clock runs).
// WholeJob256MiB: from the process start to the player running, the Install press made as soon as the
// window takes it, with the package served at 20 MiB/s per connection; TransferAlone: one plain GET of the
// same file at the same limit. The counters split the whole job: until the package is first asked for,
// the download until the installing view, and the installer with the post-install steps after it.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <thread>

#include "standin/services/harness/temp_folder.h"
#include "standin/user/job_steps.h"
#include "standin/user/main_job.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kRateLimit = R"({"path": "/mirelo9.run", "rateLimit": 20971520})";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void FirstPaintedFrame(benchmark::State& state) {
    for (auto _ : state) {
        standin::TempFolder folder;
        standin::MainJob job(folder.path() / "run",
                             {.offerName = "mirelo9_x_10086_x.run", .packageFile = MIRELO_JOB_PACKAGE});
        if (!job.ready()) {
            state.SkipWithError(job.error().c_str());
            return;
        }
        const auto start = Clock::now();
        const standin::WindowDriver driver(job.start());
        bool painted = false;
        while (!painted && Clock::now() - start < 20s) {
            const auto window = driver.windowOf(standin::kMainWindow);
            painted = window && standin::isPainted(*window);
            if (!painted)
                std::this_thread::sleep_for(1ms);
        }
        state.SetIterationTime(secondsSince(start));
        if (!painted) {
            state.SkipWithError("the main window was not painted within 20 s");
            return;
        }
    }
}
BENCHMARK(FirstPaintedFrame)->Iterations(1)->Repetitions(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void WholeJob256MiB(benchmark::State& state) {
    for (auto _ : state) {
        standin::TempFolder folder;
        standin::MainJob job(folder.path() / "run",
                             {.offerName = "mirelo9_x_10086_x.run", .packageFile = MIRELO_BIG_PACKAGE});
        if (!job.ready() || !job.services().setFault(kRateLimit)) {
            state.SkipWithError("cannot prepare the run");
            return;
        }
        const auto start = Clock::now();
        const standin::WindowDriver driver(job.start());
        const standin::StepError pressed = standin::pressInstall(job, driver, 60s);
        const double asked = secondsSince(start);
        const bool downloaded = pressed.empty() && job.waitForEvent("download_success", 300s);
        const double installing = secondsSince(start);
        const bool running = downloaded && job.waitForPlayer(120s);
        state.SetIterationTime(secondsSince(start));
        if (!running) {
            state.SkipWithError(pressed.empty() ? "the player was not started" : pressed.c_str());
            return;
        }
        state.counters["until_asked_s"] = asked;
        state.counters["download_s"] = installing - asked;
        state.counters["install_s"] = secondsSince(start) - installing;
        int gets = 0;
        for (const std::string& line : job.services().readLines("requests.jsonl"))
            gets +=
                line.find("\"GET\"") != std::string::npos && line.find("/mirelo9.run") != std::string::npos;
        state.counters["package_gets"] = gets;
    }
}
BENCHMARK(WholeJob256MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void TransferAlone(benchmark::State& state) {
    for (auto _ : state) {
        standin::TempFolder folder;
        standin::MainJob job(folder.path() / "run",
                             {.offerName = "mirelo9_x_10086_x.run", .packageFile = MIRELO_BIG_PACKAGE});
        if (!job.ready() || !job.services().setFault(kRateLimit)) {
            state.SkipWithError("cannot prepare the run");
            return;
        }
        httplib::Client client("127.0.0.1", job.services().port());
        client.set_read_timeout(300, 0);
        std::size_t bytes = 0;
        const auto start = Clock::now();
        const auto answer = client.Get("/mirelo9.run", [&bytes](const char*, std::size_t length) {
            bytes += length;
            return true;
        });
        state.SetIterationTime(secondsSince(start));
        if (!answer || answer->status != 200) {
            state.SkipWithError("the plain GET failed");
            return;
        }
        state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
    }
}
BENCHMARK(TransferAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
