#pragma once
// Collects the log lines written while it lives ("<tag>: <message>"), from any thread. One at a time.

#include <mutex>
#include <string>
#include <vector>

#include "base/log/log.h"

namespace standin {

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when a line equals "<tag>: <message>".
    bool has(const std::string& tag, const std::string& message) const;
    // True when a line contains `text`.
    bool contains(const std::string& text) const;
    // Forgets the lines collected so far.
    void clear();

  private:
    static void collect(const char* tag, int line, const char* message);
    common::LogSink previous_;
};

}  // namespace standin
