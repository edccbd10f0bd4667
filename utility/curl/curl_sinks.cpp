#include "utility/curl/curl_sinks.h"

#include "base/tasks/tick_count.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>

namespace utility::curl {

SinkResult appendToMemorySink(MemorySink& sink, const char* data, std::size_t count) {
    if (count > sink.limit || sink.bytes.size() > sink.limit - count)
        return SinkResult::OverLimit;
    try {
        sink.bytes.append(data, count);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return SinkResult::OutOfMemory;
    }
    return SinkResult::Appended;
}

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* fd) {
    const int file = *static_cast<int*>(fd);
    const std::size_t total = size * count;
    std::size_t written = 0;
    while (written < total) {
        ssize_t n = ::write(file, data + written, total - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        written += static_cast<std::size_t>(n);
    }
    return written;
}

std::size_t discardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

std::size_t readFromFile(char* buffer, std::size_t size, std::size_t count, void* file) {
    std::size_t n = std::fread(buffer, size, count, static_cast<std::FILE*>(file));
    return std::ferror(static_cast<std::FILE*>(file)) ? CURL_READFUNC_ABORT : n;
}

int deliverProgress(void* context, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto* state = static_cast<ProgressContext*>(context);
    if (total <= 0)
        return 0;
    const double totalBytes = static_cast<double>(total);
    const double receivedBytes = static_cast<double>(received);
    int percent = static_cast<int>(receivedBytes / totalBytes * 100);
    if (percent >= 100)
        percent = 99;
    const std::uint32_t now = base::tickCount();
    if (now - state->lastTick <= 1000)
        return 0;
    state->lastTick = now;
    if (state->progress && *state->progress)
        (*state->progress)(percent, receivedBytes, totalBytes);
    return 0;
}

}  // namespace utility::curl
