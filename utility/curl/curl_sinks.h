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

// CURLOPT_WRITEFUNCTION for a file descriptor (passed as CURLOPT_WRITEDATA); 0 aborts the transfer.
std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* fd);

// CURLOPT_WRITEFUNCTION that drops the bytes (without one libcurl writes them to stdout).
std::size_t discardBody(char* data, std::size_t size, std::size_t count, void* unused);

// CURLOPT_READFUNCTION for a FILE* opened for reading.
std::size_t readFromFile(char* buffer, std::size_t size, std::size_t count, void* file);

struct ProgressContext {
    std::uint32_t lastTick = 0;
    const CurlProgress* progress = nullptr;
};

// CURLOPT_XFERINFOFUNCTION over a ProgressContext: percent capped at 99, at most one call per
// 1000 ms, nothing while the size is unknown. Never aborts.
int deliverProgress(void* context, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t);

}  // namespace utility::curl
