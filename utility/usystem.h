#pragma once
// Version and machine queries, unique ids, time stamps and desktop actions. The version queries read the
// installed system probe (system_probe.h).

#include <memory>
#include <string>

#include "utility/system_probe.h"

namespace utility::usystem {

// Installs the probe the queries use (nullptr: the real one) and forgets the cached Windows 7 answer.
void setSystemProbe(std::shared_ptr<const SystemProbe> probe);

struct OsVersion {
    int code = 0;
    std::string name;
};

// The operating-system code and name of the system's version table.
OsVersion getOsVersion();

// Major version above 5, as reported.
bool isVistaOrLater();
// Major version at least 6 and minor at least 2, as reported: true on every system from Windows 8 on.
bool isVersion62OrLater();
// 6.1 workstation; logs "is win7" when true. The answer is kept after the first call.
bool isWin7();
bool isWin10();
bool isWin11();
// The native processor is x64 or Itanium.
bool is64BitSystem();
// The build number text; empty when unknown.
std::string getBuildNumber();

// A new random GUID as "%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X"; empty when no randomness is
// available.
std::string createGuidText();
// Local time as "%4d-%02d-%02d_%02d_%02d_%02d".
std::string getTimeStamp();

// The scale for a screen `screenHeight` device pixels high whose monitor has `dpi` effective dots per
// inch: 1.0, 1.5 or 2.0.
double displayScaleFor(int screenHeight, double dpi);

}  // namespace utility::usystem
