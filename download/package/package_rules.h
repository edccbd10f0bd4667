#pragma once
// The small rules of the package download flow, apart from the model so that they take plain values.

#include <string>

namespace download {

// A package announced as downloaded must be at least this big; anything smaller is an error page or a
// cut-off transfer.
inline constexpr unsigned long long kMinWholePackageSize = 4ull << 20;

// Whether the package at `path` is there and not too small. A size that cannot be read passes: the
// signature check that follows decides then.
bool isPackageWhole(const std::string& path);

// The error of a download that fetched the whole package when the signature check refused it: the
// transfer worked, so its own codes would misdirect the user to the network.
inline constexpr int kRefusedPackageError = -70;

// The failure reason sent with the download-failure report: "<error>_<detail>".
std::string downloadFailureReason(int error, int errorDetail);

// Whether the wait for the package URL is over at tick `tick` (counted from 0): the first tick waits
// one more second for a URL still unknown.
inline bool waitIsOver(int tick, bool urlKnown) {
    return tick > 0 || urlKnown;
}

}  // namespace download
