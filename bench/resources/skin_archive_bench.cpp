// Start-up cost of the skin: unpacking the whole built-in archive into memory.

#include <benchmark/benchmark.h>

#include "skin/skin_archive_blob.h"
#include "ui/resources/skin_archive_reader.h"

namespace {

// Each iteration unpacks the archive anew into a fresh table. The counters come from the last
// iteration, so packed_bytes against unpacked_bytes gives the compression ratio.
void BM_ExtractSkinArchive(benchmark::State& state) {
    const auto archive = skin::embeddedSkinArchive();
    size_t unpacked = 0;
    size_t files = 0;
    for (auto _ : state) {
        const ui::resources::SkinFileTable table = ui::resources::extractSkinArchive(archive);
        files = table.size();
        // Reset in each iteration so the counter reports one extraction, not the sum over all of
        // them.
        unpacked = 0;
        for (const auto& [name, bytes] : table) {
            unpacked += bytes.size();
        }
        benchmark::DoNotOptimize(table);
    }
    state.counters["packed_bytes"] = static_cast<double>(archive.size());
    state.counters["unpacked_bytes"] = static_cast<double>(unpacked);
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ExtractSkinArchive)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
