#pragma once
// Points HOME and the XDG data, config and runtime folders at a fresh temporary folder, with
// MIRELO_SETTINGS unset, so that a test never touches the user's own files. Everything is put back, and
// the folder removed, when it goes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/services/harness/temp_folder.h"

namespace test_support {

class PrivateHome {
  public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    std::string root() const { return folder_.path().string(); }
    std::string dataDir() const { return folder_.file("data"); }
    // The full path of `relative` inside the home folder.
    std::string file(const std::string& relative) const { return folder_.file(relative); }
    // Writes `bytes` to `relative` inside the home folder, creating its parents; returns the full path.
    std::string write(const std::string& relative, std::string_view bytes) const;

  private:
    standin::TempFolder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
