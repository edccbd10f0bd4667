/*
 * While a LogCapture lives, the program's log goes through record() into one mutex-guarded list of
 * "tag|message" lines; the constructor clears that list and installs the sink, and the destructor
 * removes it.
 */
#include "tests/http/log_capture.h"

#include <algorithm>
#include <mutex>

#include "app/log/log.h"

namespace mirelo::test {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

void record(const char* tag, int, const char* message) {
    std::lock_guard lock(g_mutex);
    g_lines.push_back(std::string(tag) + "|" + message);
}

}  // namespace

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
    common::setLogSink(record);
}

LogCapture::~LogCapture() {
    common::setLogSink(nullptr);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(g_mutex);
    return g_lines;
}

// Needs an exact whole-line match, tag included.
bool LogCapture::contains(const std::string& line) const {
    const std::vector<std::string> all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace mirelo::test
