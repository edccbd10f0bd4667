#pragma once
// The pieces of the machine identifier (PCID): its validity rule, the sealed form kept in the registry,
// the identity file another program may have left, and the generated fallbacks.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/adapter_id.h"
#include "utility/usystem.h"

// Where generated identifiers come from; tests replace them to reach each fallback.
struct IdentitySources {
    std::function<std::vector<HardwareAddress>()> adapters = linkLayerAddresses;
    std::function<std::string()> guid = utility::usystem::createGuidText;
};

// The identity value cipher's key and vector and the positions of the sealed identifier's three check
// characters, as the settings give them.
struct IdentityCipher {
    std::string key;
    std::string iv;
    std::array<int, 3> checkPositions{};
};

// At least 30 characters other than spaces, and nothing but printable ASCII and spaces.
bool isValidPcid(const std::string& text);

// The PCID with its three check characters appended, enciphered and in Base64; empty when the PCID is
// too short to carry the check characters or the cipher fails.
std::string sealPcid(const std::string& pcid, const IdentityCipher& cipher);
// The PCID inside a sealed text: at least 30 characters without control characters. False when it does
// not decode, decipher or pass the check.
bool unsealPcid(const std::string& sealed, const IdentityCipher& cipher, std::string& pcid);

// The identity file's text under the per-user lock, when it is long enough and valid; else empty.
std::string readIdentityFile();

// 32 decimal digits from a generator seeded with the current time.
std::string timeSeededDigits();
