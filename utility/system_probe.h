#pragma once
// What the version and architecture queries are computed from. The real probe describes this Linux system
// in the terms the queries expect; tests install a probe that pretends to be another system.

#include <string>

namespace utility::usystem {

// Processor architecture codes of the system's own version records.
inline constexpr int kArchitectureX86 = 0;
inline constexpr int kArchitectureItanium = 6;
inline constexpr int kArchitectureX64 = 9;
inline constexpr int kArchitectureArm64 = 12;

struct SystemFacts {
    // The version as the system reports it to this program, and the true one.
    int reportedMajor = 0;
    int reportedMinor = 0;
    int trueMajor = 0;
    int trueMinor = 0;
    bool workstation = true;
    bool serverR2 = false;
    // The build number text; empty when unknown.
    std::string currentBuild;
    // As seen by this process, and the machine's native one.
    int processArchitecture = kArchitectureX86;
    int nativeArchitecture = kArchitectureX86;
};

class SystemProbe {
  public:
    virtual ~SystemProbe() = default;
    virtual SystemFacts facts() const = 0;
};

// The real Linux system: it reports the modern branch (version 6.2, true version 10.0, a workstation);
// its build text is the kernel release, whose leading number keeps it on the Windows 10 code. The
// architecture comes from uname and the size of a pointer.
class LinuxSystemProbe : public SystemProbe {
  public:
    SystemFacts facts() const override;
};

}  // namespace utility::usystem
