// mirelo-fetch --url URL --out FILE [--method platform-segmented|curl-segmented|platform|curl] [--parts N]
// [--max-bytes N] [--resume] [--verbose]
// Downloads one URL with one of the program's four clients. Exits 0 only when the client reports the
// whole file; otherwise prints the error code, detail and last log line and exits 1 (2 for bad
// arguments, 130 after SIGINT). SIGINT sets the exit flag. The last line is
// "bytes=N seconds=S cpu_seconds=C max_rss_kib=M", M being this process's own peak (VmHWM).

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "download/segmented/mul_curl_downloader.h"
#include "download/segmented/mul_http_downloader.h"
#include "download/segmented/part_binding.h"
#include "download/segmented/tools/fetch_options.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"

namespace {

std::mutex g_logMutex;
std::string g_lastLogLine;
bool g_verbose = false;

void keepLogLine(const char* tag, int, const char* message) {
    std::lock_guard lock(g_logMutex);
    g_lastLogLine = std::string(tag) + ": " + message;
    if (g_verbose)
        std::fprintf(stderr, "%s\n", g_lastLogLine.c_str());
}

struct Outcome {
    bool ok = false;
    int error = 0;
    int detail = 0;
};

Outcome runFetch(const fetch::FetchOptions& options, utility::CHttpDownloader& platform,
                 download::SegmentedRun segmented) {
    Outcome outcome;
    auto progress = [](int percent, std::uint64_t size, std::uint64_t downloaded) {
        std::fprintf(stderr, "progress %d%% %llu/%llu\n", percent,
                     static_cast<unsigned long long>(downloaded), static_cast<unsigned long long>(size));
    };
    switch (options.method) {
        case fetch::Method::kPlatformSegmented: {
            MRMulHttpDownloader downloader(segmented);
            downloader.setProgressCallback(progress);
            outcome.ok = downloader.downloadFile(options.url, options.out, options.resume, outcome.error,
                                                 outcome.detail);
            break;
        }
        case fetch::Method::kCurlSegmented: {
            // This client always resumes what still belongs to the file; without --resume, forget the parts.
            if (!options.resume)
                ::unlink(download::partBindingPath(options.out).c_str());
            MRMulCurlDownloader downloader(segmented);
            downloader.setProgressCallback(progress);
            outcome.ok =
                downloader.downloadFile(options.url, options.out, true, outcome.error, outcome.detail);
            break;
        }
        case fetch::Method::kPlatform:
            outcome.ok = platform.download2file(options.url, options.out, options.maxBytes);
            break;
        case fetch::Method::kCurl:
            outcome.ok = MRCurlDownloader().downloadFile(options.out, options.url, {}, options.maxBytes);
            break;
    }
    return outcome;
}

unsigned long long fileBytes(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<unsigned long long>(status.st_size) : 0;
}

// This process's own peak resident size: getrusage's figure is carried over from the process image
// that exec replaced, so a small tool started by a large one would report its parent's peak.
long peakResidentKib() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return -1;
    long peak = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1)
            break;
    }
    std::fclose(status);
    return peak;
}

void printFigures(const std::string& out, std::chrono::steady_clock::time_point started) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("bytes=%llu seconds=%.3f cpu_seconds=%.3f max_rss_kib=%ld\n", fileBytes(out), seconds, cpu,
                peakResidentKib());
    std::fflush(stdout);
}

struct Run {
    const fetch::FetchOptions* options;
    utility::CHttpDownloader* platform;
    std::atomic<bool>* exitFlag;
    GMainLoop* loop;
    std::chrono::steady_clock::time_point started;
};

gboolean onInterrupt(gpointer data) {
    auto& run = *static_cast<Run*>(data);
    *run.exitFlag = true;
    if (run.options->method == fetch::Method::kPlatform)
        run.platform->cancel();
    if (run.options->method == fetch::Method::kCurl) {
        // The single-request libcurl client has no cancel: end the process, which ends its transfer.
        std::printf("error=interrupted\n");
        printFigures(run.options->out, run.started);
        ::_exit(130);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<fetch::FetchOptions> options = fetch::parseFetchOptions(argc, argv);
    if (!options) {
        std::fputs(fetch::kFetchUsage, stderr);
        return 2;
    }
    g_verbose = options->verbose;
    common::setLogSink(keepLogLine);
    std::atomic<bool> exitFlag{false};
    std::atomic<int> threadCount{options->parts > 0 ? options->parts : -1};

    TaskDispatcher::create();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    utility::CHttpDownloader platform(60);
    Run run{&*options, &platform, &exitFlag, loop, std::chrono::steady_clock::now()};
    g_unix_signal_add(SIGINT, onInterrupt, &run);

    Outcome outcome;
    std::thread worker([&] {
        outcome = runFetch(*options, platform, {exitFlag, threadCount});
        postToUi([loop] { g_main_loop_quit(loop); });
    });
    g_main_loop_run(loop);
    worker.join();
    g_main_loop_unref(loop);

    if (!outcome.ok) {
        std::lock_guard lock(g_logMutex);
        std::printf("error=%d detail=%d log=%s\n", outcome.error, outcome.detail, g_lastLogLine.c_str());
    }
    printFigures(options->out, run.started);
    if (exitFlag)
        return 130;
    return outcome.ok ? 0 : 1;
}
