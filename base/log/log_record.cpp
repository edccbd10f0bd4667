/*
 * Writes one record's header with printf-style formatting, then the message through writeText,
 * which bounds it in UTF-16 units and ends it with CR LF. Thread-local caches keep the local-time
 * conversion and the thread ID out of most calls.
 */
#include "base/log/log_record.h"

#include <sys/time.h>
#include <unistd.h>

#include <ctime>

namespace common {
namespace {

struct LocalClock {
    time_t second = -1;
    tm fields{};
};

// localtime_r takes a process-wide lock; one conversion per thread and second is enough.
const tm& localFields(time_t second) {
    thread_local LocalClock clock;
    // Converts only when the second changes, so records within one second on a thread reuse the
    // cached fields.
    if (clock.second != second) {
        localtime_r(&second, &clock.fields);
        clock.second = second;
    }
    return clock.fields;
}

int threadId() {
    // gettid is called once per thread, and the value is kept for that thread's lifetime.
    thread_local const int id = static_cast<int>(gettid());
    return id;
}

}  // namespace

void formatLogRecord(LogStream& stream, const char* tag, int line, const char* message) {
    timeval now{};
    gettimeofday(&now, nullptr);
    const tm& local = localFields(now.tv_sec);
    // Fields are tab-separated: month and day, time with milliseconds from tv_usec / 1000, the
    // thread ID padded to four digits, the tag, and the line in parentheses.
    stream.print("%02d-%02d\t%02d:%02d:%02d.%03d\t%04d\t%s\t(%d):", local.tm_mon + 1, local.tm_mday,
                 local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000), threadId(),
                 tag, line);
    stream.writeText(message, kMaxMessageUnits);
    stream.write("\r\n");
}

}  // namespace common
