#pragma once
// Faults switched on per request path, so tests can make any route refuse, stall, babble or hang.

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace httplib {
struct Response;
}

namespace standin {

struct Fault {
    int status = 0;        // answer with this status and a short text instead of the route's answer
    int delayMs = 0;       // wait this long before answering
    bool garbage = false;  // answer 200 with bytes that are neither JSON nor UTF-8
    bool hang = false;     // never answer, until the service shuts down
    std::string redirect;  // answer 302 to this location, whatever its scheme
    // Acts on this many requests, then switches itself off; -1: on every request. For the faults that
    // answer in the route's place (the static-file ones below do not count requests).
    int times = -1;
    // Static files only:
    bool noLength = false;     // send the body chunked, without Content-Length
    long long dropAfter = -1;  // close the connection after this many body bytes
};

class FaultTable {
  public:
    // One fault as JSON: {"path": "/x", "status": 500, "delayMs": 0, "garbage": false, "hang": false,
    // "redirect": "url", "noLength": false, "dropAfter": -1, "times": -1}; members left out keep their
    // defaults.
    // False, and nothing changed, when the text is malformed.
    bool setFromJson(std::string_view json);
    // A JSON array of such objects (the data folder's "faults.json"); false when malformed.
    bool loadFile(const std::filesystem::path& file);
    void set(const std::string& path, const Fault& fault);
    void clear();
    // The fault switched on for `path`; the default (no fault) when none.
    Fault find(const std::string& path);
    // As find(), and counts the request against the fault's "times".
    Fault take(const std::string& path);

    // Acts out the fault switched on for `path`; true when it answered in the route's place.
    bool intercept(const std::string& path, httplib::Response& response);
    // Ends every hang and refuses new ones (shutdown).
    void releaseHangs();

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::map<std::string, Fault> faults_;
};

}  // namespace standin
