#pragma once
// A skin in a temporary folder for one test: layouts and images written by the test, installed as the
// kit's skin hooks, with the DPI state reset to 1.0; log lines are captured for checks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/temp_folder.h"

namespace kit_test {

class SkinFolder {
  public:
    SkinFolder();
    ~SkinFolder();

    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& text);
    // A PNG whose pixel (x, y) is colorAt(x, y) (ARGB).
    void writePng(const std::string& name, int width, int height,
                  const std::function<std::uint32_t(int, int)>& colorAt);
    // Sets the DPI state and forgets decoded images.
    void setScale(float factor, int fontOffset);

    // The log lines written while the skin is in use.
    standin::LogCapture log;

  private:
    standin::TempFolder folder_;
    std::string path_ = folder_.path().string();
};

}  // namespace kit_test
