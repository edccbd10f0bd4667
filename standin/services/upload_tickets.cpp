/*
 * Keeps one-time upload tickets in one map guarded by one mutex. issue() adds a random token
 * mapped to a generated object name, and redeem() looks the token up and erases it, so each token
 * is accepted once.
 */
#include "standin/services/upload_tickets.h"

#include <cstdio>
#include <random>

namespace standin {
namespace {

// Each random byte becomes two lowercase hex digits: 16 bytes give a 32-character token and 4
// bytes an 8-character suffix. The device is thread_local, so callers on different threads never
// share it and this needs no lock.
std::string randomHex(std::size_t bytes) {
    static thread_local std::random_device device;
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(device() & 0xff));
        text += digits;
    }
    return text;
}

}  // namespace

UploadTickets::Ticket UploadTickets::issue() {
    Ticket ticket{randomHex(16), {}};
    std::lock_guard lock(mutex_);
    // The counter, bumped under the lock, keeps names distinct within one run even if the random
    // suffix repeats; the third ticket is named "error-log-3-<8 hex digits>.zip".
    ticket.objectName = "error-log-" + std::to_string(++issued_) + "-" + randomHex(4) + ".zip";
    open_[ticket.token] = ticket.objectName;
    return ticket;
}

std::optional<std::string> UploadTickets::redeem(const std::string& token) {
    std::lock_guard lock(mutex_);
    auto found = open_.find(token);
    if (found == open_.end())
        return std::nullopt;
    // The name is moved out before erase() destroys the map entry.
    std::string objectName = std::move(found->second);
    open_.erase(found);
    return objectName;
}

}  // namespace standin
