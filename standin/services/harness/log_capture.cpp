#include "standin/services/harness/log_capture.h"

#include <algorithm>

namespace standin {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

}  // namespace

LogCapture::LogCapture() {
    clear();
    previous_ = common::setLogSink(&LogCapture::collect);
}

LogCapture::~LogCapture() {
    common::setLogSink(previous_);
}

void LogCapture::collect(const char* tag, int, const char* message) {
    std::lock_guard lock(g_mutex);
    g_lines.push_back(std::string(tag) + ": " + message);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(g_mutex);
    return g_lines;
}

void LogCapture::clear() {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
}

bool LogCapture::has(const std::string& tag, const std::string& message) const {
    auto all = lines();
    return std::find(all.begin(), all.end(), tag + ": " + message) != all.end();
}

bool LogCapture::contains(const std::string& text) const {
    auto all = lines();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace standin
