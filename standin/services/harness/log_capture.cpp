/*
 * LogCapture swaps its static collect in as the log sink while it lives and puts the previous sink
 * back when destroyed. Lines go to one process-wide, mutex-guarded list that every instance
 * shares, so the constructor clears that list first.
 */
#include "standin/services/harness/log_capture.h"

#include <algorithm>

namespace standin {
namespace {

struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Never destroyed: threads a test leaves running (the process's reporter) may still log at exit.
Lines& captured() {
    static Lines* lines = new Lines;
    return *lines;
}

}  // namespace

LogCapture::LogCapture() {
    clear();
    previous_ = common::setLogSink(&LogCapture::collect);
}

LogCapture::~LogCapture() {
    common::setLogSink(previous_);
}

// Receives the tag and message only; the line-number argument is dropped.
void LogCapture::collect(const char* tag, int, const char* message) {
    Lines& all = captured();
    std::lock_guard lock(all.mutex);
    all.lines.push_back(std::string(tag) + ": " + message);
}

std::vector<std::string> LogCapture::lines() const {
    Lines& all = captured();
    std::lock_guard lock(all.mutex);
    return all.lines;
}

void LogCapture::clear() {
    Lines& all = captured();
    std::lock_guard lock(all.mutex);
    all.lines.clear();
}

bool LogCapture::has(const std::string& tag, const std::string& message) const {
    // Copies the lines under the lock, then searches the copy without holding it.
    auto all = lines();
    return std::find(all.begin(), all.end(), tag + ": " + message) != all.end();
}

bool LogCapture::contains(const std::string& text) const {
    auto all = lines();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace standin
