/*
 * Formats log lines and hands them to one process-wide sink; with no sink installed, nothing is
 * formatted. The sink pointer is swapped atomically, so it can be replaced while other threads
 * log.
 */
#include "app/log/log.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace common {
namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void vlogPrint(const char* tag, int line, const char* format, va_list args) {
    LogSink sink = g_sink.load(std::memory_order_acquire);
    if (!sink) return;
    char message[8192];
    // Messages longer than 8191 bytes are cut off, and the sink always gets a terminated string.
    std::vsnprintf(message, sizeof message, format, args);
    sink(tag, line, message);
}

void logPrint(const char* tag, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlogPrint(tag, line, format, args);
    va_end(args);
}

LogSink setLogSink(LogSink sink) { return g_sink.exchange(sink); }

void installLogFormatter() {}
void setLogFilePath(const std::string&) {}

FunctionTag::FunctionTag(const char* pretty) {
    // "ret ns::Class::method(args)" -> "ns::Class::method"
    const char* open = std::strchr(pretty, '(');
    const char* end = open ? open : pretty + std::strlen(pretty);
    const char* begin = end;
    while (begin > pretty && begin[-1] != ' ') --begin;
    size_t n = std::min<size_t>(end - begin, sizeof text_ - 1);
    std::memcpy(text_, begin, n);
    text_[n] = '\0';
}

}  // namespace common
