/*
 * Routes every log call through an atomic function pointer. vlogPrint formats the message and
 * calls the sink; the installed sink, formatToFile, builds a record and appends it to the single
 * file writer. Until installLogFormatter runs, the sink is null and calls return at once. Until
 * setLogFilePath runs, formatToFile finds no writer and the record is lost without being counted.
 */
#include "base/log/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "base/log/log_file_writer.h"
#include "base/log/log_record.h"
#include "base/log/log_stream.h"

namespace common {
namespace {

std::atomic<LogSink> g_sink{nullptr};
// Created once and never destroyed: it writes until the process ends.
std::atomic<LogFileWriter*> g_writer{nullptr};
std::mutex g_writerCreation;
// Records too long for a LogStream; logRecordCounts adds them to the writer's dropped count.
std::atomic<unsigned long long> g_oversizeRecords{0};

void formatToFile(const char* tag, int line, const char* message) {
    LogFileWriter* writer = g_writer.load(std::memory_order_acquire);
    if (!writer)
        return;
    LogStream stream;
    formatLogRecord(stream, tag, line, message);
    // A failed stream means the record overflowed, so it is counted and no part of it is written.
    if (stream.good()) {
        writer->append(stream.view());
    } else {
        g_oversizeRecords.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

void vlogPrint(const char* tag, int line, const char* format, va_list args) {
    LogSink sink = g_sink.load(std::memory_order_acquire);
    if (!sink)
        return;
    // Room for the longest message a record can hold; what vsnprintf cuts here could not fit anyway.
    char message[LogStream::kCapacity];
    // vsnprintf cuts the text to the array and terminates it, so a long message is shortened
    // instead of overrunning the buffer.
    std::vsnprintf(message, sizeof message, format, args);
    sink(tag, line, message);
}

void logPrint(const char* tag, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlogPrint(tag, line, format, args);
    va_end(args);
}

LogRecordCounts logRecordCounts() {
    LogFileWriter* writer = g_writer.load(std::memory_order_acquire);
    if (!writer)
        return {};
    LogPendingText::Counts counts = writer->counts();
    return {counts.accepted, counts.dropped + g_oversizeRecords.load(std::memory_order_relaxed)};
}

LogSink setLogSink(LogSink sink) {
    return g_sink.exchange(sink);
}

void installLogFormatter() {
    g_sink.store(formatToFile, std::memory_order_release);
}

void setLogFilePath(const std::string& path) {
    if (path.empty())
        return;
    // The mutex makes the check and the creation one step, so two callers cannot both create a
    // writer; readers use only the atomic.
    std::lock_guard<std::mutex> lock(g_writerCreation);
    if (g_writer.load(std::memory_order_acquire))
        return;
    g_writer.store(new LogFileWriter(path), std::memory_order_release);
}

bool flushLog(int timeoutMs) {
    LogFileWriter* writer = g_writer.load(std::memory_order_acquire);
    // Without a writer nothing can be pending, so the flush counts as done.
    return !writer || writer->flush(std::chrono::milliseconds(timeoutMs));
}

}  // namespace common
