#pragma once
// The check of a package's appended CMS signature (see signature_block.h) against the publishers' trust
// anchors: the signature must be the only one, made by a code-signing certificate that chains to an
// anchor, valid now and not revoked, over exactly the bytes before the signature block, with nothing
// after it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utility/unique_fd.h"

namespace download {

// The copy a verified package is kept in lives in memory; a package is far smaller.
inline constexpr std::uint64_t kMaxPackageSize = 4ull << 30;

struct VerifiedPackage {
    // Read-only in effect: a sealed in-memory copy of the file, taken before the check, that nothing can
    // change afterwards. Run it with fexecve; the program then finds itself at /proc/self/exe. The copy
    // holds memory the size of the package while this descriptor or a program run from it lives.
    utility::UniqueFd fd;
    // The signed bytes at the start of the copy, before the signature block.
    std::uint64_t contentSize = 0;
};

// Opens the regular file `path` once, copies it into a sealed memfd and checks the copy against the
// PEM anchors `trustAnchorFiles` (with a "<file>.crl" beside each, when there is one). Since the bytes
// checked are the bytes returned, a writer that still holds the file, or one that replaces it, cannot
// change what runs. Nothing, with the reason in `why` and the log, when the check fails.
std::optional<VerifiedPackage> openVerifiedPackage(const std::string& path,
                                                   const std::vector<std::string>& trustAnchorFiles,
                                                   std::string* why = nullptr);

// Whether the file at `path` carries a valid signature now. Checks the file in place, without a copy: for
// deciding whether a package is worth keeping, not for running it (use openVerifiedPackage for that).
bool checkPackageSignature(const std::string& path, const std::vector<std::string>& anchors);

}  // namespace download
