#pragma once
// Collects the log lines written while it lives, as "tag|message".

#include <string>
#include <vector>

namespace mirelo::test {

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
};

}  // namespace mirelo::test
