/*
 * Implements the package rules: a presence and minimum-size check on a file, and the failure
 * reason, which is formatted by the transfer rules.
 */
#include "download/package/package_rules.h"

#include <cstdint>

#include "base/log/log.h"
#include "utility/transfer/transfer_rules.h"
#include "utility/ufile.h"

namespace download {

bool isPackageWhole(const std::string& path) {
    if (!utility::ufile::exists(path)) {
        LOGP("not exist");
        return false;
    }
    std::uint64_t size = 0;
    if (utility::ufile::getFileSize(path, size) && size < kMinWholePackageSize) {
        LOGP("tool small");
        return false;
    }
    return true;
}

std::string downloadFailureReason(int error, int errorDetail) {
    return utility::transfer::failureReason(error, errorDetail);
}

}  // namespace download
