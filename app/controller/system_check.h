#pragma once
// Whether the player can be installed on this system, from the installed system probe.

namespace controller {

enum class SystemVerdict {
    // Older than the oldest system the player supports.
    OldSystem,
    // A 32-bit system, and the edition has no 32-bit build.
    Refused32Bit,
    // Go on to the hardware query.
    Supported,
};

// Logs "32 system!!!" on a 32-bit system. Editions 3 and 5 have no 32-bit build.
SystemVerdict checkSystem(int editionType);

}  // namespace controller
