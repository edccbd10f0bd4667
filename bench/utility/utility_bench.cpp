// Throughput of the text helpers and the cost of one registry or INI write (lock, re-read, atomic
// replace, fsync).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "utility/base64.h"
#include "utility/ini_file.h"
#include "utility/reg_key.h"
#include "utility/text_convert.h"

namespace {

// Repeats a 29-byte piece, with each CJK character taking 3 UTF-8 bytes, until the text reaches at
// least size bytes. For example, 64 gives 29, 58 and then 87 bytes.
std::string mixedText(size_t size) {
    const std::string piece = "Mirelo 安装程序 download ";
    std::string text;
    while (text.size() < size)
        text += piece;
    return text;
}

void BM_Utf8ToWide(benchmark::State& state) {
    const std::string text = mixedText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(utility::utf8ToWide(text));
    // Bytes are counted from the built text's real length, which can exceed the argument.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToWide)->Arg(64)->Arg(1 << 20);

void BM_AnsiToUtf8(benchmark::State& state) {
    const std::string text = mixedText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(utility::ansiToUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnsiToUtf8)->Arg(64)->Arg(1 << 20);

void BM_Base64RoundTrip(benchmark::State& state) {
    const std::string bytes = mixedText(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(utility::base64Decode(utility::base64Encode(bytes)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64RoundTrip);

// Builds 20 sections of 20 keys each, 400 in all. The query asks for the last key of the last
// section, using upper-case names while the text holds lower-case ones.
void BM_IniLookup(benchmark::State& state) {
    std::string text;
    for (int s = 0; s < 20; ++s) {
        text += "[section" + std::to_string(s) + "]\n";
        for (int k = 0; k < 20; ++k)
            text += "key" + std::to_string(k) + "=value\n";
    }
    const utility::IniFile ini = utility::IniFile::parse(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.value("SECTION19", "KEY19"));
}
BENCHMARK(BM_IniLookup);

class TempConfig {
  public:
    // mkdtemp fills in the XXXXXX inside the local array. XDG_CONFIG_HOME is set to the new folder
    // for the rest of the process, and the destructor removes the folder and everything in it.
    TempConfig() {
        char pattern[] = "/tmp/mr_utility_bench.XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    ~TempConfig() { std::filesystem::remove_all(root_); }
    std::string path(const char* name) const { return root_ + "/" + name; }

  private:
    std::string root_;
};

void BM_RegWrite(benchmark::State& state) {
    TempConfig config;
    utility::RegKey key;
    // The key is created before timing starts. Each iteration then rewrites the same value name
    // with the same text.
    key.RegCreate(utility::RegRoot::CurrentUser, "Software\\mr\\vurezeda");
    for (auto _ : state)
        benchmark::DoNotOptimize(key.RegWrite("pcidex", "c2VhbGVkIHZhbHVl"));
}
BENCHMARK(BM_RegWrite)->Unit(benchmark::kMicrosecond);

void BM_RegRead(benchmark::State& state) {
    TempConfig config;
    utility::RegKey key;
    key.RegCreate(utility::RegRoot::CurrentUser, "Software\\mr\\vurezeda");
    // The value is written once before the loop so every read finds it; text is reused as the
    // output buffer across reads.
    key.RegWrite("pcidex", "c2VhbGVkIHZhbHVl");
    std::string text;
    for (auto _ : state)
        benchmark::DoNotOptimize(key.RegRead("pcidex", text));
}
BENCHMARK(BM_RegRead)->Unit(benchmark::kMicrosecond);

void BM_IniWriteValue(benchmark::State& state) {
    TempConfig config;
    const std::string path = config.path("downloading.ini");
    // The path lies inside the temp folder, and every iteration writes the same key and value into
    // the same file.
    for (auto _ : state)
        benchmark::DoNotOptimize(utility::writeIniValue(path, "playerVersion", "6", "/data/Mirelo14"));
}
BENCHMARK(BM_IniWriteValue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
