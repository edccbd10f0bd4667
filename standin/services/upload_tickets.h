#pragma once
// One-time upload URLs: each issued ticket names a fresh object and admits exactly one upload.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace standin {

class UploadTickets {
  public:
    struct Ticket {
        std::string token;       // goes into the upload URL
        std::string objectName;  // where the upload is kept, and what the client reports
    };

    // Any thread: a ticket no one has seen before.
    Ticket issue();
    // Any thread: the object name of an issued, unused ticket, which is used up by this call.
    std::optional<std::string> redeem(const std::string& token);

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> open_;
    unsigned long long issued_ = 0;
};

}  // namespace standin
