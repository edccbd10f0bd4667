// The cost of one log call while the writer runs, and how many records four busy threads get through.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/log/log.h"

namespace {

// The folder of the log file, removed when the benchmarks are done.
std::string g_folder;

// Makes a fresh private folder under the temp directory. mkdtemp replaces the trailing XXXXXX in
// place inside the string's buffer, so g_folder ends up naming the folder actually created, and a
// failure aborts before any benchmark runs.
void startLog() {
    g_folder = (std::filesystem::temp_directory_path() / "mirelo-log-bench-XXXXXX").string();
    if (!mkdtemp(g_folder.data()))
        std::abort();
    common::installLogFormatter();
    common::setLogFilePath(g_folder + "/downloader.log");
}

// nth_element puts only the middle sample in place and reorders the caller's vector. For an even
// count it takes the upper of the two middle values, for example index 2 of 4 samples.
double medianNs(std::vector<double>& samples) {
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

void BM_LogPrint(benchmark::State& state) {
    // Flushing first keeps records still queued from earlier runs out of this benchmark's
    // before/after difference.
    common::flushLog();
    common::LogRecordCounts before = common::logRecordCounts();
    std::vector<double> samples;
    // At most 1 << 20 (1048576) samples are kept. Later iterations still log but are not timed
    // into the median, so the vector never reallocates inside the timed loop.
    samples.reserve(1 << 20);
    int n = 0;
    for (auto _ : state) {
        // Each call is timed on its own, so median_ns is what the calling thread spends in one
        // LOGP.
        auto start = std::chrono::steady_clock::now();
        ++n;
        LOGP("download progress %d%%, speed %d KB/s, file = %s.", n % 100, n, "mirelo9_setup.run");
        auto end = std::chrono::steady_clock::now();
        if (samples.size() < samples.capacity())
            samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    // Flushing before reading the counts lets the difference include records that were still
    // queued when the loop ended.
    common::flushLog();
    common::LogRecordCounts after = common::logRecordCounts();
    state.counters["median_ns"] = medianNs(samples);
    state.counters["written"] = static_cast<double>(after.written - before.written);
    state.counters["dropped"] = static_cast<double>(after.dropped - before.dropped);
}
BENCHMARK(BM_LogPrint);

// Four threads of 250000 calls each, as fast as they can.
void BM_FourThreadsBurst(benchmark::State& state) {
    for (auto _ : state) {
        common::flushLog();
        common::LogRecordCounts before = common::logRecordCounts();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Four threads each make 250000 calls, 1000000 in all; the written and dropped
            // counters show how many of them the log kept under that load.
            threads.emplace_back([] {
                for (int i = 0; i < 250000; ++i)
                    LOGP("segment %d received %d bytes.", i % 8, i);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        common::flushLog();
        common::LogRecordCounts after = common::logRecordCounts();
        state.counters["written"] = static_cast<double>(after.written - before.written);
        state.counters["dropped"] = static_cast<double>(after.dropped - before.dropped);
    }
}
// Runs one iteration on real time, because the logging happens on other threads and the benchmark
// thread's CPU time would only cover the joins.
BENCHMARK(BM_FourThreadsBurst)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    startLog();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The log is flushed before remove_all deletes the folder and the log file in it; errors from
    // the removal are ignored.
    common::flushLog();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
