/*
 * Implements the plain callbacks libcurl is handed for a transfer's body, upload and progress,
 * each over a context the caller owns: MemorySink for a capped in-memory body, FileSink for a body
 * written to a descriptor, a FILE* for the upload, and ProgressContext for throttled progress. The
 * file writer reads the status code on every chunk, so a non-2xx answer stops the transfer before
 * any of its bytes reach the file. A write callback that returns fewer bytes than it was offered
 * makes libcurl abort the transfer.
 */
#include "utility/curl/curl_sinks.h"

#include "base/tasks/tick_count.h"
#include "utility/curl/curl_library.h"
#include "utility/transfer/transfer_rules.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>

namespace utility::curl {

SinkResult appendToMemorySink(MemorySink& sink, const char* data, std::size_t count) {
    // The comparison is written as size > limit - count so it cannot overflow, and count > limit
    // comes first so that subtraction cannot wrap; e.g. limit 10, size 8, count 3: 8 > 7, so
    // OverLimit and the buffer is unchanged.
    if (count > sink.limit || sink.bytes.size() > sink.limit - count)
        return SinkResult::OverLimit;
    try {
        sink.bytes.append(data, count);
    } catch (const std::bad_alloc&) {
        // errno is set so a caller can report the cause the same way as for a failed system call.
        errno = ENOMEM;
        return SinkResult::OutOfMemory;
    }
    return SinkResult::Appended;
}

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* target) {
    auto& sink = *static_cast<FileSink*>(target);
    long status = 0;
    libcurl().easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
    // The status is checked on every chunk; the first chunk of a 404 body already sets refused and
    // aborts.
    if (!transfer::isSuccessStatus(status)) {
        sink.refused = true;
        return 0;
    }
    const std::size_t total = size * count;
    // written only grows by totals that passed this check, so it never exceeds cap and cap -
    // written cannot wrap.
    if (total > sink.cap - sink.written) {
        sink.overCap = true;
        return 0;
    }
    std::size_t written = 0;
    while (written < total) {
        // Short writes are resumed and EINTR is retried; a write of 0 bytes is reported as ENOSPC.
        ssize_t n = ::write(sink.fd, data + written, total - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink.writeError = n < 0 ? errno : ENOSPC;
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    sink.written += written;
    return written;
}

std::size_t discardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

std::size_t readFromFile(char* buffer, std::size_t size, std::size_t count, void* file) {
    std::size_t n = std::fread(buffer, size, count, static_cast<std::FILE*>(file));
    // A short count from fread tells libcurl the upload has ended; a stream error aborts the
    // upload instead.
    return std::ferror(static_cast<std::FILE*>(file)) ? CURL_READFUNC_ABORT : n;
}

void deliverProgress(ProgressContext& context, curl_off_t total, curl_off_t received) {
    // A total of 0 or less means libcurl does not know the size yet.
    if (total <= 0)
        return;
    const double totalBytes = static_cast<double>(total);
    const double receivedBytes = static_cast<double>(received);
    int percent = static_cast<int>(receivedBytes / totalBytes * 100);
    // 100 is never reported from here, even when received reaches total.
    if (percent >= 100)
        percent = 99;
    const std::uint32_t now = base::tickCount();
    // Unsigned subtraction keeps the gap correct across the counter's wrap; e.g. lastTick 500: at
    // 1400 the gap is 900, so the call is skipped, and at 1501 it goes out.
    if (now - context.lastTick <= 1000)
        return;
    context.lastTick = now;
    // Both the pointer and the std::function it points to may be empty.
    if (context.progress && *context.progress)
        (*context.progress)(percent, receivedBytes, totalBytes);
}

}  // namespace utility::curl
