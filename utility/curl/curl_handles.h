#pragma once
// Owning handles for libcurl's C objects, and the one place easy handles are made: libcurl is opened and
// initialised once, before the first handle, whichever thread gets there first.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "utility/curl/curl_library.h"
#include "utility/transfer/transfer_rules.h"

namespace utility::curl {

struct CurlEasyCleanup {
    void operator()(CURL* handle) const { libcurl().easy_cleanup(handle); }
};
struct CurlHeaderListFree {
    void operator()(curl_slist* list) const { libcurl().slist_free_all(list); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlHeaderListFree>;

// A fresh easy handle; null when libcurl could not be loaded or could not make one.
CurlEasy createCurlEasy();

// Appends one header line; false (list unchanged) when libcurl could not.
bool appendHeader(CurlHeaderList& list, const std::string& line);

// Limits a transfer, and any redirect it follows, to http and https: a server must not be able to
// send it to file://, ftp:// or any other scheme libcurl speaks.
void restrictToHttp(CURL* handle);

// Follows at most `maxRedirects` redirects, and refuses any hop from https to plain http: a secure
// request is never handed to a connection anyone on the way can read and change. `guard` holds what
// the check remembers and must outlive the transfer.
struct RedirectGuard {
    CURL* handle = nullptr;
    bool secureSeen = false;
    // Set by routeLikeTheDesktop: the proxy ("" direct) every hop must keep.
    std::optional<std::string> route;
    int hops = 0;
    // The transfer's stop switch (may be empty): it also ends a proxy lookup that is still waiting.
    std::function<bool()> stop;
};
void followRedirects(CURL* handle, long maxRedirects, RedirectGuard& guard);

// curl_easy_perform that also ends, within about 100 ms, once `cancel` is set (null: runs to its end).
CURLcode performUntilCancelled(CURL* handle, const std::atomic<bool>* cancel);

// What a transfer's progress call checks, at least once a second: the stop switch and the stall rule;
// and where it passes the progress on. Must outlive the transfer.
struct TransferWatch {
    std::function<bool()> stop;  // may be empty
    transfer::StallWatch stall;
    // An answer that announces more bytes than this is refused before its body (the writer holds an
    // answer without a length to its own cap).
    std::uint64_t cap = std::numeric_limits<std::uint64_t>::max();
    std::function<void(curl_off_t total, curl_off_t received)> progress;  // may be empty
    bool stalled = false;                                                 // the stall rule ended the transfer
};
void watchTransfer(CURL* handle, TransferWatch& watch);

// Takes the route GIO's proxy resolver gives `url` (the desktop's proxy settings, or http_proxy,
// https_proxy and no_proxy where the desktop has none), the route the platform stack takes too. When
// there is none libcurl can take, the transfer fails to connect; false then. libcurl keeps one route for
// all hops, so a redirect to a URL the resolver routes otherwise is refused. A lookup ends, with no
// route, once the guard's stop switch is set. Call after followRedirects.
bool routeLikeTheDesktop(CURL* handle, const std::string& url, RedirectGuard& guard);

// The settings every transfer shares: http and https only, the desktop's proxy route, the redirect rule,
// the connect time-out, the user agent line, no signals. `guard` must outlive the transfer; `stop` (may
// be empty) is the transfer's stop switch, which also ends its proxy lookups.
void setCommonRules(CURL* handle, const std::string& url, long maxRedirects, RedirectGuard& guard,
                    std::function<bool()> stop = {});

// A stop switch that reads `flag` (none when null).
std::function<bool()> stopWhenSet(const std::atomic<bool>* flag);

}  // namespace utility::curl
