#include "tests/segmented/segmented_fixture.h"

#include <rapidjson/document.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "download/segmented/mul_curl_downloader.h"
#include "download/segmented/mul_http_downloader.h"
#include "standin/services/harness/settings_file.h"

namespace segmented_test {

void SegmentedFixture::SetUp() {
    standin::writeSettingsFile(temp.path() / "settings.ini", "http://127.0.0.1:1", "0123456789abcdefghi", 3);
    service = std::make_unique<standin::StandinProcess>(temp.path() / "data",
                                                        (temp.path() / "settings.ini").string());
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs against a service
    // that did not start.
    ASSERT_TRUE(service->running()) << service->error();
    std::filesystem::create_directories(temp.path() / "install");
    target = temp.file("install/player.exe");
}

void SegmentedFixture::servePackage(std::uint64_t bytes) {
    // Seeding with the size gives the same bytes for the same size on every run, so a case can
    // compare the target against content.
    std::mt19937_64 random(bytes);
    content.resize(bytes);
    for (std::uint64_t i = 0; i < bytes; i += 8) {
        const std::uint64_t word = random();
        // The last word is cut to what is left: for 10 bytes the second step copies min(8, 2) = 2
        // bytes.
        std::memcpy(&content[i], &word, std::min<std::uint64_t>(8, bytes - i));
    }
    std::ofstream(service->filesFolder() / "pkg.bin", std::ios::binary) << content;
}

Attempt SegmentedFixture::download(bool resume) {
    return downloadFrom(packageUrl(), resume);
}

Attempt SegmentedFixture::downloadFrom(const std::string& url, bool resume) {
    Attempt attempt;
    if (isCurl()) {
        // run() hands both downloaders the fixture's shared exit flag and thread count, so a
        // thread count left by one attempt carries into the next.
        MRMulCurlDownloader downloader(run());
        downloader.setStallRule(stall);
        attempt.ok = downloader.downloadFile(url, target, resume, attempt.error, attempt.detail);
    } else {
        MRMulHttpDownloader downloader(run());
        downloader.setStallRule(stall);
        attempt.ok = downloader.downloadFile(url, target, resume, attempt.error, attempt.detail);
    }
    return attempt;
}

Attempt SegmentedFixture::downloadInChild(std::uint64_t fileSizeLimit, bool resume) {
    std::string program = MIRELO_FETCH_PATH;
    std::string url = packageUrl();
    std::string method = isCurl() ? "curl-segmented" : "platform-segmented";
    // The arguments are built before the fork because the child makes no allocating calls; the
    // string literals are cast only because execv takes char* const arrays.
    std::vector<char*> argv = {
        program.data(), const_cast<char*>("--url"),    url.data(),   const_cast<char*>("--out"),
        target.data(),  const_cast<char*>("--method"), method.data()};
    if (resume)
        argv.push_back(const_cast<char*>("--resume"));
    argv.push_back(nullptr);
    int fds[2];
    // If the pipe fails the default Attempt comes back, with ok false and error -777, detail -778.
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls until the exec. Past the limit a write fails with EFBIG instead of
        // ending the process.
        ::dup2(fds[1], STDOUT_FILENO);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent closes its write end first; otherwise read would never see end of file while the
    // parent itself still held the pipe open.
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    // The wait comes after the pipe is drained, so a child that fills the pipe cannot block
    // forever on its writes.
    int status = 0;
    ::waitpid(child, &status, 0);
    Attempt attempt;
    // A child killed by a signal, or one that failed to exec and left with 127, counts as failed.
    attempt.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Output that does not start with this pattern leaves error and detail at -777 and -778, which
    // the cases can detect.
    std::sscanf(output.c_str(), "error=%d detail=%d", &attempt.error, &attempt.detail);
    return attempt;
}

std::vector<std::string> SegmentedFixture::rangesAsked() const {
    std::vector<std::string> ranges;
    for (const auto& line : service->readLines("requests.jsonl")) {
        rapidjson::Document record;
        record.Parse(line.c_str());
        // Each line of the log is one JSON request record; only GETs of the package are kept.
        if (std::string(record["method"].GetString()) != "GET" ||
            std::string(record["path"].GetString()) != "/pkg.bin")
            continue;
        const auto& headers = record["headers"];
        // A resumed request gives, for example, "bytes=1048576-2097151 if " followed by its
        // If-Range validator; requests with neither header are left out.
        std::string asked = headers.HasMember("Range") ? headers["Range"].GetString() : "";
        if (headers.HasMember("If-Range"))
            asked += std::string(" if ") + headers["If-Range"].GetString();
        if (!asked.empty())
            ranges.push_back(asked);
    }
    return ranges;
}

std::string SegmentedFixture::newVersion() const {
    std::string changed = content;
    // Complementing every byte makes each byte differ from content, so no byte of the old version
    // can pass for the new one.
    for (char& byte : changed)
        byte = static_cast<char>(~byte);
    return changed;
}

void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::kCurl ? "Curl" : "Http");
}

// Gives the parameterized tests the names Curl and Http.
std::string printKind(const ::testing::TestParamInfo<Kind>& info) {
    return ::testing::PrintToString(info.param);
}

}  // namespace segmented_test
