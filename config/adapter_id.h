#pragma once
// The hardware-derived machine identifier, built from the link-layer addresses of the network adapters.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using HardwareAddress = std::array<uint8_t, 8>;

// Every interface's link-layer address field (the first bytes carry the address, the rest are zero).
std::vector<HardwareAddress> linkLayerAddresses();

// Lowercase hex MD5 of the addresses as "%02X" x 6, sorted and joined by "|"; with more than one address
// prefixed by the count in lowercase hex and "-". All-zero address fields are skipped; none left gives "".
std::string macDerivedId(const std::vector<HardwareAddress>& addresses);
