/*
 * Holds the stall check and the failure-reason text shared by downloads.
 */
#include "utility/transfer/transfer_rules.h"

namespace utility::transfer {

// With the default rule, 900 bytes gained after 60 s is below 1024, so the transfer is stalled.
// 5000 bytes instead opens a new window counted from 5000.
bool StallWatch::stalled(std::uint64_t received, Clock::time_point now) {
    if (now - windowStart_ < rule_.window)
        return false;
    if (received - windowBytes_ < rule_.floorBytes)
        return true;
    windowStart_ = now;
    windowBytes_ = received;
    return false;
}

std::string failureReason(int error, int detail) {
    return std::to_string(error) + "_" + std::to_string(detail);
}

bool isLocalWriteFailure(const std::string& reason) {
    const std::string prefix = std::to_string(kLocalWriteError) + "_";
    return reason.size() > prefix.size() && reason.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace utility::transfer
