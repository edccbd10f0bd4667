// Built on demand (ninja -C build e2e_bench, it makes a 256 MiB package), run under a virtual X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/e2e/e2e_bench
//
// FirstPaintedFrame: from the program's process start to its main window mapped and showing pixels, as X
// reports them (every run with a new private home; the services are started before the clock runs);
// before each run a plain GTK3 window of the same size is measured the same way, in the same kind of
// session ("plain_gtk_ms"), and "ratio" is the program's time over it.
// WholeJob256MiB: from the process start to the player running, the Install press made as soon as the
// window takes it, with the package served at 20 MiB/s per connection; TransferAlone: one plain GET of the
// same file at the same limit. The counters split the whole job: until the package is first asked for,
// the download until the installing view, and the installer with the post-install steps after it.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/e2e/first_frame_watch.h"
#include "standin/services/harness/temp_folder.h"
#include "standin/user/job_home.h"
#include "standin/user/job_steps.h"
#include "standin/user/main_job.h"
#include "standin/user/screen_windows.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kRateLimit = R"({"path": "/mirelo9.run", "rateLimit": 20971520})";

// A run in `folder` serving the 256 MiB package at the per-connection limit; null, with the benchmark
// told why, when it cannot be prepared.
std::unique_ptr<standin::MainJob> prepareBigJob(const standin::TempFolder& folder, benchmark::State& state) {
    auto job = std::make_unique<standin::MainJob>(
        folder.path() / "run",
        standin::JobSetup{.offerName = "mirelo9_x_10086_x.run", .packageFile = MIRELO_BIG_PACKAGE});
    if (!job->ready() || !job->services().setFault(kRateLimit)) {
        state.SkipWithError("cannot prepare the run");
        return nullptr;
    }
    return job;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time of day (seconds) of the first program log line that holds `text`, or -1. Log lines start with
// "MM-DD<tab>HH:MM:SS.mmm".
double loggedAt(const std::string& log, const std::string& text) {
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return -1;
    const size_t line = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(log.c_str() + line, "%*5s %d:%d:%lf", &hours, &minutes, &seconds) != 3)
        return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// The plain GTK3 window's first frame, measured as the program's is and in the same kind of session the
// program gets: a new private home, in-memory settings and no accessibility bridge.
double plainWindowFirstFrame() {
    const standin::TempFolder home;
    std::filesystem::create_directories(home.path() / "runtime");
    std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
        variables.push_back(*entry);
    std::vector<std::string> session = standin::sessionFolders(home.path());
    session.insert(session.end(), {"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"});
    for (const std::string& variable : session)
        standin::putVariable(variables, variable);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(PLAIN_WINDOW), nullptr};
    pid_t pid = -1;
    bench::FirstFrameWatch watch;
    const auto start = Clock::now();
    if (posix_spawn(&pid, PLAIN_WINDOW, nullptr, nullptr, argv, envp.data()) != 0)
        return 0;
    const double painted = watch.wait(pid, start, 20s).painted;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return painted;
}

// Each repetition runs the plain window and the program one after the other, so that both meet the same
// load; "ratio" is the program's time over the plain window's.
void FirstPaintedFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double plain = plainWindowFirstFrame();
        standin::TempFolder folder;
        standin::MainJob job(folder.path() / "run",
                             {.offerName = "mirelo9_x_10086_x.run", .packageFile = MIRELO_JOB_PACKAGE});
        if (!job.ready()) {
            state.SkipWithError(job.error().c_str());
            return;
        }
        bench::FirstFrameWatch watch;
        if (!watch.ready()) {
            state.SkipWithError("no display with the Damage extension");
            return;
        }
        const auto start = Clock::now();
        const pid_t program = job.start();
        const bench::FrameTimes times = watch.wait(program, start, 20s);
        state.SetIterationTime(times.painted > 0 ? times.painted : secondsSince(start));
        state.counters["mapped_ms"] = times.mapped * 1000;
        state.counters["plain_gtk_ms"] = plain * 1000;
        if (times.painted == 0 || plain == 0) {
            state.SkipWithError("a window was not painted within 20 s");
            return;
        }
        state.counters["ratio"] = times.painted / plain;
    }
}
BENCHMARK(FirstPaintedFrame)->Iterations(1)->Repetitions(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void WholeJob256MiB(benchmark::State& state) {
    for (auto _ : state) {
        standin::TempFolder folder;
        const std::unique_ptr<standin::MainJob> prepared = prepareBigJob(folder, state);
        if (!prepared)
            return;
        standin::MainJob& job = *prepared;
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
        // From the program's own log: the parts on the wire, then joining them and checking the signature.
        const std::string log = job.programLog();
        const double partsStart = loggedAt(log, "thread start download");
        const double partsEnd = loggedAt(log, "add file: ");  // the join starts once every part ended
        const double finished = loggedAt(log, "download finished, success = 1");
        state.counters["parts_s"] = partsEnd - partsStart;
        state.counters["join_check_s"] = finished - partsEnd;
    }
}
BENCHMARK(WholeJob256MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void TransferAlone(benchmark::State& state) {
    for (auto _ : state) {
        standin::TempFolder folder;
        const std::unique_ptr<standin::MainJob> prepared = prepareBigJob(folder, state);
        if (!prepared)
            return;
        standin::MainJob& job = *prepared;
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
