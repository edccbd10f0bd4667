#pragma once
// Faults switched on per request path, so tests can make any route refuse, stall, babble or hang.

#include <chrono>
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
    bool rangedOnly = false;  // act only on requests that carry a Range header
    // Static files only (never counted against "times"):
    bool noLength = false;      // send the body chunked, without Content-Length
    long long dropAfter = -1;   // close the connection after this many body bytes
    bool ignoreRange = false;   // answer 200 with the whole body, whatever Range asks for
    bool wrongRange = false;    // answer 206 with a Content-Range one byte past the range sent
    long long rateLimit = 0;    // bytes per second on each connection; 0: no limit
    long long stallAfter = -1;  // after this many body bytes, send nothing more until shutdown
    int changeFile = 0;  // before this many requests (-1: every one), replace the file by a new version
    // Once this many requests have been answered, replace the file once by a new version of the same size
    // (so the size request sees one version and the ranges that follow another); -1: never.
    int changeAfter = -1;
    long long trickle = 0;  // send the body a few bytes at a time, this many bytes per second; 0: off
    bool endless = false;   // send a body without length that never ends (the file over and over)

    // True for the faults that answer in the route's place; only those count against "times".
    bool answersInPlace() const { return status != 0 || garbage || hang || !redirect.empty(); }
};

class FaultTable {
  public:
    // One fault as JSON: {"path": "/x", "status": 500, "delayMs": 0, "garbage": false, "hang": false,
    // "redirect": "url", "noLength": false, "dropAfter": -1, "times": -1, "ignoreRange": false,
    // "wrongRange": false, "rateLimit": 0, "stallAfter": -1, "changeFile": 0, "changeAfter": -1,
    // "trickle": 0, "endless": false, "rangedOnly": false}; members
    // left out keep their defaults. False, and nothing changed, when the text is malformed.
    bool setFromJson(std::string_view json);
    // A JSON array of such objects (the data folder's "faults.json"); false when malformed.
    bool loadFile(const std::filesystem::path& file);
    void set(const std::string& path, const Fault& fault);
    void clear();
    // The fault switched on for `path`; the default (no fault) when none.
    Fault find(const std::string& path);
    // As find(), and counts the request against the fault's "times".
    Fault take(const std::string& path);

    // Acts out the fault switched on for `path` (`ranged`: the request carries Range); true when it
    // answered in the route's place.
    bool intercept(const std::string& path, bool ranged, httplib::Response& response);
    // True once for each request that must find the file of `path` replaced (the "changeFile" count, or
    // the request after "changeAfter" others).
    bool takeFileChange(const std::string& path);
    // Waits until shutdown or `timeout`; true on shutdown. For stalled transfers.
    bool waitForRelease(std::chrono::milliseconds timeout);

    // Ends every hang and refuses new ones (shutdown).
    void releaseHangs();

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::map<std::string, Fault> faults_;
};

}  // namespace standin
