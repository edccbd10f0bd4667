#pragma once
// A locale compiled with localedef into a private folder and made the process's locale (LOCPATH, LC_ALL
// and setlocale), for tests of what must not depend on the user's locale. Put back to "C" when it goes.

#include <string>

#include "standin/services/harness/temp_folder.h"

namespace test_support {

class PrivateLocale {
  public:
    // `source` and `charmap` as localedef takes them: "tr_TR", "ISO-8859-9".
    PrivateLocale(const std::string& source, const std::string& charmap);
    ~PrivateLocale();
    PrivateLocale(const PrivateLocale&) = delete;
    PrivateLocale& operator=(const PrivateLocale&) = delete;

    // False when localedef or the locale's sources are missing here.
    bool active() const { return active_; }

  private:
    standin::TempFolder folder_;
    bool active_ = false;
};

}  // namespace test_support
