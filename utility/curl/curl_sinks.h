#pragma once
// Where a libcurl transfer's bytes and progress go: a capped memory buffer, a file, a throttled
// progress call. Plain functions so that they can be handed to libcurl.

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "utility/curl/curl_downloader.h"

namespace utility::curl {

struct MemorySink {
    std::string bytes;
    std::size_t limit = 0;
};

enum class SinkResult { Appended, OverLimit, OutOfMemory };

SinkResult appendToMemorySink(MemorySink& sink, const char* data, std::size_t count);

// A file a transfer writes its body to: nothing is written unless the answer's status is 2xx, and
// never more than `cap` bytes.
struct FileSink {
    int fd = -1;
    CURL* handle = nullptr;
    std::uint64_t cap = 0;
    std::uint64_t written = 0;
    bool refused = false;  // the answer's status was not 2xx
    bool overCap = false;
    int writeError = 0;  // errno of a failed write
};

// CURLOPT_WRITEFUNCTION over a FileSink (passed as CURLOPT_WRITEDATA); 0 aborts the transfer.
std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* sink);

// CURLOPT_WRITEFUNCTION that drops the bytes (without one libcurl writes them to stdout).
std::size_t discardBody(char* data, std::size_t size, std::size_t count, void* unused);

// CURLOPT_READFUNCTION for a FILE* opened for reading.
std::size_t readFromFile(char* buffer, std::size_t size, std::size_t count, void* file);

struct ProgressContext {
    std::uint32_t lastTick = 0;
    const CurlProgress* progress = nullptr;
};

// Passes a transfer's progress on: percent capped at 99, at most one call per 1000 ms, nothing while
// the size is unknown.
void deliverProgress(ProgressContext& context, curl_off_t total, curl_off_t received);

}  // namespace utility::curl
