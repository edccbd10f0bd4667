#pragma once
// One log record: header (local time, thread id, tag, line), the message as UTF-8, CR LF.

#include "base/log/log_stream.h"

namespace common {

// Longest message kept, in UTF-16 code units; longer ones are cut there.
constexpr size_t kMaxMessageUnits = 8191;

// Builds the record into `stream`; the stream fails when the record does not fit its array.
void formatLogRecord(LogStream& stream, const char* tag, int line, const char* message);

}  // namespace common
