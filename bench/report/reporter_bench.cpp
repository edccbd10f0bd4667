// The cost of MRReporter::report from 4 threads while the worker sends batches to the stand-in
// collection service, and a check that every reported event reached the service.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "config/settings.h"
#include "report/reporter.h"
#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"

namespace {

constexpr const char* kSalt = "Bn4xW9qTz2Ks7Pm1Lr6";
constexpr long long kMultiplier = 104729;

MRReporter* g_reporter = nullptr;
// This is the sum of iterations over every thread and every repetition. The exit check expects the
// service to have stored exactly this many events.
std::atomic<long long> g_reported{0};

void BM_Report(benchmark::State& state) {
    for (auto _ : state) {
        g_reporter->report("bench_event", [](rapidjson::Value& properties, auto& allocator) {
            properties.AddMember("step", 1, allocator);
        });
    }
    // state.iterations() is counted per thread, so each of the 4 threads adds its own 20000. The
    // atomic += keeps those additions from racing.
    g_reported += state.iterations();
}
BENCHMARK(BM_Report)->Threads(4)->Iterations(20000)->Repetitions(5)->ReportAggregatesOnly(true);

// Each line of collection.jsonl is parsed as one batch. Only lines that parse to a JSON array
// count, by their element count, so a partial or malformed line adds nothing.
long long storedEvents(const standin::StandinProcess& service) {
    long long total = 0;
    for (const auto& line : service.readLines("collection.jsonl")) {
        rapidjson::Document batch;
        batch.Parse(line.c_str());
        if (batch.IsArray())
            total += batch.Size();
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    standin::TempFolder temp;
    // The first settings file holds a placeholder host on port 1 while the service starts. It is
    // rewritten with the service's own base URL before config::loadSettings reads it, so the
    // reporter sends to the running service.
    standin::writeSettingsFile(temp.path() / "settings.ini", "http://127.0.0.1:1", kSalt, kMultiplier);
    standin::StandinProcess service(temp.path() / "data", (temp.path() / "settings.ini").string());
    if (!service.running()) {
        std::fprintf(stderr, "stand-in services did not start: %s\n", service.error().c_str());
        return 1;
    }
    standin::writeSettingsFile(temp.path() / "settings.ini", service.baseUrl(), kSalt, kMultiplier);
    config::loadSettings((temp.path() / "settings.ini").string());

    // g_reporter is a plain pointer used by the benchmark threads; the unique_ptr keeps the
    // reporter alive until main returns.
    auto reporter = std::make_unique<MRReporter>();
    g_reporter = reporter.get();
    const config::Settings& settings = config::settings();
    reporter->start("bench-openid", "bench-pcid",
                    {settings.collectionHost, settings.telemetrySalt, settings.telemetryMultiplier});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Give the worker time to drain the flood before the bounded stop.
    reporter->flush();
    // Polls every 200 ms for up to 120 seconds until the stored count reaches the reported count;
    // stop runs afterwards whether or not it got there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (storedEvents(service) < g_reported.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    reporter->stop();
    const long long stored = storedEvents(service);
    const auto rejected = service.readLines("collection_rejected.jsonl").size();
    std::printf("reported %lld events, stored %lld in %zu batches, %zu batches rejected\n", g_reported.load(),
                stored, service.readLines("collection.jsonl").size(), rejected);
    // Exits with 0 only when every reported event was stored and no batch was rejected.
    return stored == g_reported.load() && rejected == 0 ? 0 : 1;
}
