#pragma once
// The packed log: the tails of the downloader's and the player's logs in one file, each after a header
// line naming it, ready to be zipped and uploaded with a failure report.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace report {

struct LogSource {
    std::string path;
    std::uint64_t tailBytes = 0;  // how much of the file's end is taken
};

// The downloader log, the player's installer log and its repair log under the application-data folder
// `appDataDir` (ending with "/"), in that order; those that do not exist are left out.
std::vector<LogSource> existingLogSources(const std::string& appDataDir);

// "downloader_log_YYYY-MM-DD_hh_mm_ss.log" for the local time `localTime`.
std::string packedLogName(const std::tm& localTime);

// Writes the packed log to `packedPath`: for each source "==================== <name>
// ====================\r\n",
// "\n", then its last tailBytes bytes (a source that cannot be read keeps its header only). False when
// the packed log cannot be created or written.
bool writePackedLog(const std::string& packedPath, const std::vector<LogSource>& sources);

}  // namespace report
