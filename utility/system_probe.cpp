/*
 * Fills the system facts from fixed version numbers and from uname: the kernel release becomes the
 * build text and the machine name picks the architecture code.
 */
#include "utility/system_probe.h"

#include <sys/utsname.h>

#include <cstring>

namespace utility::usystem {
namespace {

int architectureOf(const char* machine) {
    if (std::strcmp(machine, "x86_64") == 0)
        return kArchitectureX64;
    if (std::strcmp(machine, "aarch64") == 0 || std::strcmp(machine, "arm64") == 0)
        return kArchitectureArm64;
    if (std::strcmp(machine, "ia64") == 0)
        return kArchitectureItanium;
    // Any other machine name, such as i686 or armv7l, falls to the x86 code.
    return kArchitectureX86;
}

}  // namespace

SystemFacts LinuxSystemProbe::facts() const {
    SystemFacts facts;
    facts.reportedMajor = 6;
    facts.reportedMinor = 2;
    facts.trueMajor = 10;
    facts.trueMinor = 0;
    facts.workstation = true;
    utsname name{};
    if (::uname(&name) == 0) {
        facts.currentBuild = name.release;
        facts.nativeArchitecture = architectureOf(name.machine);
    }
    const bool process64 = sizeof(void*) == 8;
    // A 32-bit process reports x86 whatever the machine is.
    facts.processArchitecture = process64 ? facts.nativeArchitecture : kArchitectureX86;
    return facts;
}

}  // namespace utility::usystem
