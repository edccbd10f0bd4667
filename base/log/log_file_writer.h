#pragma once
// Owns the log file and the thread that writes the pending records to it in batches: every 500 ms, or
// at once when 10240 bytes have gathered. Keeps the file under 50 MiB by cutting it to its last 2 MiB.

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "base/log/log_pending_text.h"

namespace common {

class LogFileWriter {
  public:
    static constexpr std::chrono::milliseconds kWakePeriod{500};
    static constexpr long long kTrimAt = 52428800;
    static constexpr long long kTrimKeep = 2097152;

    // Starts the writer thread on `path`.
    explicit LogFileWriter(std::string path);
    // Writes what is pending and ends the thread.
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Any thread; a record that cannot be taken now is dropped.
    LogPendingText::Append append(std::string_view record) { return pending_.append(record); }
    // Waits until what was appended before the call is in the file, at most `timeout`.
    bool flush(std::chrono::milliseconds timeout) { return pending_.flush(timeout); }
    LogPendingText::Counts counts() { return pending_.counts(); }

  private:
    void writerLoop();

    const std::string path_;
    LogPendingText pending_;
    std::thread thread_;
};

}  // namespace common
