#include "skin/skin_archive_blob.h"

#include "skin/skin_archive_path.h"

// The archive's bytes go straight into read-only data; the build re-assembles this file whenever the
// archive changes.
__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    ".global mr_skin_archive_begin\n"
    "mr_skin_archive_begin:\n"
    ".incbin \"" MIRELO_SKIN_ARCHIVE_PATH
    "\"\n"
    ".global mr_skin_archive_end\n"
    "mr_skin_archive_end:\n"
    ".previous\n");

extern "C" const std::uint8_t mr_skin_archive_begin[];
extern "C" const std::uint8_t mr_skin_archive_end[];

namespace skin {

std::span<const std::uint8_t> embeddedSkinArchive() {
    return {mr_skin_archive_begin, static_cast<std::size_t>(mr_skin_archive_end - mr_skin_archive_begin)};
}

}  // namespace skin
