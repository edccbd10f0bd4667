// The cost of checking a signed package of 16 and 256 MiB: in place (checkPackageSignature), into a
// sealed in-memory copy (openVerifiedPackage), and the copy alone.

#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "download/signature/package_signature.h"
#include "download/signature/sealed_copy.h"
#include "standin/services/harness/temp_folder.h"
#include "standin/signer/package_signer.h"
#include "utility/unique_fd.h"

namespace {

// The folder holds the test publisher's key, its certificate and the CA. The CA is the only trust
// anchor passed to the checks.
const std::string kPublishers = MIRELO_TEST_PUBLISHERS;
const std::vector<std::string> kAnchors{kPublishers + "/publisher-ca.pem"};

// A package of `size` bytes of content signed by the test publisher, made once per size.
const std::string& signedPackage(std::size_t size) {
    // The static folder and map keep each signed package on disk for the whole run. Each size is
    // therefore written and signed once and shared by all three benchmarks.
    static standin::TempFolder folder;
    static std::map<std::size_t, std::string> packages;
    auto found = packages.find(size);
    if (found != packages.end())
        return found->second;
    // One MiB of pseudo-random bytes from a fixed seed is repeated to fill the content. The
    // content is written in whole blocks, so a size that is not a multiple of 1 MiB is rounded up.
    std::string block(1 << 20, '\0');
    std::mt19937_64 generator(11);
    for (char& byte : block)
        byte = static_cast<char>(generator());
    const std::string content = folder.file("content-" + std::to_string(size));
    {
        const utility::UniqueFd out = utility::openRegularFile(content, O_WRONLY | O_CREAT | O_TRUNC);
        for (std::size_t done = 0; done < size; done += block.size())
            utility::writeFull(out.get(), block.data(), block.size());
    }
    const std::string package = content + ".signed";
    standin::signPackage(content, package, {{kPublishers + "/publisher.key", kPublishers + "/publisher.pem"}},
                         nullptr);
    // A reference into std::map stays valid when later sizes are added, so callers may hold it
    // across other calls.
    return packages.emplace(size, package).first->second;
}

void BM_CheckInPlace(benchmark::State& state) {
    const std::string& package = signedPackage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!download::checkPackageSignature(package, kAnchors))
            state.SkipWithError("package refused");
    }
    // The byte count uses the argument's content size, not the signed file's size, so the reported
    // rate is in content bytes per second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 256 << 20 is 268435456, which still fits in the int argument.
BENCHMARK(BM_CheckInPlace)->Arg(16 << 20)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

void BM_OpenVerifiedPackage(benchmark::State& state) {
    const std::string& package = signedPackage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!download::openVerifiedPackage(package, kAnchors))
            state.SkipWithError("package refused");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenVerifiedPackage)->Arg(16 << 20)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

void BM_SealedCopy(benchmark::State& state) {
    const std::string& package = signedPackage(static_cast<std::size_t>(state.range(0)));
    // The file is opened once, outside the loop. Each iteration copies from the same descriptor
    // with kMaxPackageSize as the limit.
    const utility::UniqueFd file = utility::openRegularFile(package, O_RDONLY);
    for (auto _ : state) {
        if (!download::sealedCopy(file.get(), download::kMaxPackageSize))
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SealedCopy)->Arg(16 << 20)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
