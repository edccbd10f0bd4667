#pragma once
// Appends the signature block of download/signature to a file.

#include <string>
#include <vector>

namespace standin {

struct SigningKey {
    std::string keyFile;          // PEM private key
    // PEM certificate of that key, then any certificates of its chain; all are embedded in the signature.
    std::string certificateFile;
};

// Writes `in` followed by its detached CMS signature (SHA-256, one signer per key) and the block's
// trailer to `out`, through a temporary file renamed over it (so `out` may be `in`). False, with the
// reason in `why`, when a key, a certificate or the file cannot be used.
bool signPackage(const std::string& in, const std::string& out, const std::vector<SigningKey>& keys,
                 std::string* why);

}  // namespace standin
