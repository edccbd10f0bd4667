#pragma once
// The log facility: one call (`logPrint`) from every thread, records batched to "downloader.log" by a
// writer thread. Logging stays off until start-up installs the formatter.

#include <cstdarg>
#include <string>

#include "base/log/function_tag.h"

namespace common {

// The formatter: receives one formatted message (UTF-8) with its tag and source line.
using LogSink = void (*)(const char* tag, int line, const char* message);

// Formats the message and hands it to the installed sink; a no-op while no sink is installed.
void logPrint(const char* tag, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void vlogPrint(const char* tag, int line, const char* format, va_list args);

// Start-up call 1: installs the record formatter.
void installLogFormatter();
// Start-up call 2: starts the file writer for `path`; nothing happens when the path is empty or a writer
// already exists. Records logged before this call are lost.
void setLogFilePath(const std::string& path);

// Waits until every record logged before the call is in the file, at most `timeoutMs`; true when they
// are (or when there is no writer). For the end of the process and for tests.
bool flushLog(int timeoutMs = 2000);

// Records handed to the file writer, and records dropped by the size limits, since the path was given.
struct LogRecordCounts {
    unsigned long long written = 0;
    unsigned long long dropped = 0;
};
LogRecordCounts logRecordCounts();

// Replaces the sink (tests capture lines with it); returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace common

// One short line per call site: LOGP("make dir failed! error = %d.", err);
#define LOGP(...)                                                          \
    do {                                                                   \
        static const ::common::FunctionTag mrLogTag_(__PRETTY_FUNCTION__); \
        ::common::logPrint(mrLogTag_.c_str(), __LINE__, __VA_ARGS__);      \
    } while (0)

// For call sites whose tag is not their function's name ("wWinMain" and the like).
#define LOGT(tag, ...) ::common::logPrint(tag, __LINE__, __VA_ARGS__)
