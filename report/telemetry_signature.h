#pragma once
// The signature of a telemetry batch, shared by the reporter and the collection service: the last 8
// characters of the lowercase hex MD5 of salt + timestamp + (event count × multiplier), the product in
// decimal and exact (never wrapped).

#include <cstddef>
#include <string>
#include <string_view>

namespace report {

// The full digest the signature is cut from.
std::string telemetryDigest(std::string_view salt, long long timestamp, std::size_t eventCount,
                            long long multiplier);

// The signature header value: the digest's last 8 characters; empty when the digest is too short.
std::string telemetrySignature(std::string_view digest);

}  // namespace report
