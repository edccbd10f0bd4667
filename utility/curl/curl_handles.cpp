/*
 * Holds the building blocks every transfer in curl_downloader uses on an easy handle.
 * setCommonRules is the entry point: it limits protocols, sets the URL, installs checkHop through
 * followRedirects, stores the stop switch in the RedirectGuard, and then routes through the proxy
 * that GIO's resolver names for the URL. checkHop runs before each request and compares each
 * redirect's scheme and proxy route with what came before, reading and updating the guard.
 * watchTransfer installs checkTransfer for the stop, stall and progress checks, and
 * performUntilCancelled runs the handle either blocking or on a private multi handle polled every
 * 100 ms, so that a cancel flag is seen.
 */
#include "utility/curl/curl_handles.h"

#include <gio/gio.h>
#include <strings.h>

#include <chrono>
#include <optional>

#include "base/log/log.h"

namespace utility::curl {

// The library is loaded on first use; the result is null when it cannot be loaded or easy_init
// fails.
CurlEasy createCurlEasy() {
    if (!curlLibrary().load())
        return nullptr;
    return CurlEasy(libcurl().easy_init());
}

bool appendHeader(CurlHeaderList& list, const std::string& line) {
    curl_slist* extended = libcurl().slist_append(list.get(), line.c_str());
    if (!extended)
        return false;
    // slist_append returns the head of the grown list, usually the node the list already holds, so
    // ownership is released first; otherwise reset would free the list it just extended. On
    // failure the old list stays as it was.
    list.release();
    list.reset(extended);
    return true;
}

void restrictToHttp(CURL* handle) {
    // Redirect targets get the same limit as the first URL.
    libcurl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

namespace {

std::optional<std::string> desktopRoute(const std::string& url, const std::function<bool()>& stop);

// Runs before every request of a transfer, the first and each redirect's, once its connection is up and
// before a byte of the request is sent.
int checkHop(void* context, char*, char*, int, int) {
    auto& guard = *static_cast<RedirectGuard*>(context);
    // The scheme of the connection this request is about to go out on.
    const char* scheme = nullptr;
    // CURLINFO_SCHEME is the scheme of the current request, so each redirect hop is judged on its
    // own.
    libcurl().easy_getinfo(guard.handle, CURLINFO_SCHEME, &scheme);
    const bool secure = scheme && strcasecmp(scheme, "https") == 0;
    // Once any hop has used https, a later plain http hop aborts the transfer; going from http to
    // https is allowed.
    if (guard.secureSeen && !secure) {
        LOGT("utility::curl::followRedirects", "redirect from https to http refused");
        return CURL_PREREQFUNC_ABORT;
    }
    guard.secureSeen = guard.secureSeen || secure;
    if (guard.route && guard.hops++ > 0) {
        const char* url = nullptr;
        libcurl().easy_getinfo(guard.handle, CURLINFO_EFFECTIVE_URL, &url);
        if (!url || desktopRoute(url, guard.stop) != guard.route) {
            LOGT("utility::curl::followRedirects", "redirect to another proxy route refused");
            return CURL_PREREQFUNC_ABORT;
        }
    }
    return CURL_PREREQFUNC_OK;
}

}  // namespace

void followRedirects(CURL* handle, long maxRedirects, RedirectGuard& guard) {
    // Starts the guard fresh for this handle and clears its stop switch, so guard.stop has to be
    // set afterwards.
    guard = {handle, false, std::nullopt, 0, {}};
    libcurl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    libcurl().easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    // The prereq callback receives the guard's address, so the guard must outlive the transfer.
    libcurl().easy_setopt(handle, CURLOPT_PREREQFUNCTION, &checkHop);
    libcurl().easy_setopt(handle, CURLOPT_PREREQDATA, &guard);
}

CURLcode performUntilCancelled(CURL* handle, const std::atomic<bool>* cancel) {
    // Without a flag the transfer blocks in easy_perform until it ends.
    if (!cancel)
        return libcurl().easy_perform(handle);
    // A flag that is already set returns the cancellation code without starting anything.
    if (cancel->load())
        return CURLE_ABORTED_BY_CALLBACK;
    constexpr int kPollMs = 100;
    CURLM* multi = libcurl().multi_init();
    if (!multi || libcurl().multi_add_handle(multi, handle) != CURLM_OK) {
        libcurl().multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    // This stays CURLE_ABORTED_BY_CALLBACK when the flag is set before libcurl reports the
    // transfer done.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (int running = 1; running > 0 && !cancel->load();) {
        // multi_poll waits at most 100 ms, so the flag is checked at least that often.
        if (libcurl().multi_perform(multi, &running) != CURLM_OK ||
            (running > 0 && libcurl().multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK)) {
            result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        // Drains every queued message; the DONE message carries the transfer's own result code.
        while (CURLMsg* message = libcurl().multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
    }
    // The handle is detached before the multi is cleaned up, so the caller's easy handle stays
    // usable for getinfo and its own cleanup.
    libcurl().multi_remove_handle(multi, handle);
    libcurl().multi_cleanup(multi);
    return result;
}

namespace {

int checkTransfer(void* context, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto& watch = *static_cast<TransferWatch*>(context);
    // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    if (watch.stop && watch.stop())
        return 1;
    // Bytes sent count together with bytes received, so an upload that keeps sending is not judged
    // stalled.
    if (watch.stall.stalled(static_cast<std::uint64_t>(received) + static_cast<std::uint64_t>(sent))) {
        LOGT("utility::curl::watchTransfer", "less than %llu bytes in %lld ms, ended",
             static_cast<unsigned long long>(watch.stall.rule().floorBytes),
             static_cast<long long>(watch.stall.rule().window.count()));
        // stalled marks this kind of end apart from a stop, which returns without setting it.
        watch.stalled = true;
        return 1;
    }
    if (watch.progress)
        watch.progress(total, received);
    return 0;
}

}  // namespace

void watchTransfer(CURL* handle, TransferWatch& watch) {
    // A cap at or above curl_off_t's maximum is not set, so the cast cannot turn it negative;
    // below that, libcurl refuses any larger answer.
    if (watch.cap < static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
        libcurl().easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(watch.cap));
    // With progress off, libcurl never calls the xferinfo function, so the stop and stall checks
    // depend on this option.
    libcurl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    libcurl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkTransfer);
    libcurl().easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);
}

namespace {

// A proxy URI of GIO in libcurl's spelling, or nothing when libcurl cannot speak to that kind of proxy.
// GIO's SOCKS proxies hand the host name to the proxy, which libcurl calls "socks5h".
std::optional<std::string> curlProxy(const std::string& uri) {
    const std::string::size_type colon = uri.find("://");
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string scheme = uri.substr(0, colon);
    const std::string rest = uri.substr(colon);
    if (scheme == "http" || scheme == "https" || scheme == "socks4" || scheme == "socks4a")
        return uri;
    if (scheme == "socks" || scheme == "socks5")
        return "socks5h" + rest;
    return std::nullopt;
}

// One lookup of GIO's resolver, run in a main context of its own so that the transfer's stop switch,
// read every 100 ms, can cancel a resolver that takes long (a proxy script, a slow network service).
struct ProxyLookup {
    // The lookup and its caller share this struct on the caller's stack; onLookedUp sets done,
    // which ends the wait loop.
    const std::function<bool()>& stop;
    GCancellable* cancellable;
    bool done = false;
    gchar** proxies = nullptr;
    GError* error = nullptr;
};

void onLookedUp(GObject* resolver, GAsyncResult* result, gpointer data) {
    auto& lookup = *static_cast<ProxyLookup*>(data);
    lookup.proxies = g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(resolver), result, &lookup.error);
    lookup.done = true;
}

gboolean checkStop(gpointer data) {
    auto& lookup = *static_cast<ProxyLookup*>(data);
    if (lookup.stop())
        g_cancellable_cancel(lookup.cancellable);
    return G_SOURCE_CONTINUE;
}

gchar** lookUpProxies(const std::string& url, const std::function<bool()>& stop, GError** error) {
    // With no stop switch the resolver runs synchronously and cannot be cut short.
    if (!stop)
        return g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url.c_str(), nullptr, error);
    constexpr unsigned kStopPollMs = 100;
    GMainContext* context = g_main_context_new();
    // Pushed as the thread default so the async lookup's callback is dispatched in this context,
    // which the loop below iterates.
    g_main_context_push_thread_default(context);
    ProxyLookup lookup{stop, g_cancellable_new()};
    GSource* poll = g_timeout_source_new(kStopPollMs);
    g_source_set_callback(poll, &checkStop, &lookup, nullptr);
    g_source_attach(poll, context);
    // Checked once before starting, so a switch that is already set cancels the lookup at once
    // instead of after 100 ms.
    checkStop(&lookup);
    g_proxy_resolver_lookup_async(g_proxy_resolver_get_default(), url.c_str(), lookup.cancellable,
                                  &onLookedUp, &lookup);
    // A cancelled lookup still finishes through onLookedUp, with an error, so done is eventually
    // set.
    while (!lookup.done)
        g_main_context_iteration(context, TRUE);
    // The timer is removed before lookup, which it points at, goes out of scope.
    g_source_destroy(poll);
    g_source_unref(poll);
    g_object_unref(lookup.cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    *error = lookup.error;
    return lookup.proxies;
}

// The proxy GIO's resolver names for `url` in libcurl's spelling, "" for a direct connection, nothing
// when there is no route libcurl can take or the lookup was stopped.
std::optional<std::string> desktopRoute(const std::string& url, const std::function<bool()>& stop) {
    GError* error = nullptr;
    gchar** proxies = lookUpProxies(url, stop, &error);
    std::optional<std::string> proxy;
    if (!proxies) {
        LOGT("utility::curl::desktopRoute", "proxy lookup failed! %s", error->message);
        g_error_free(error);
    }
    for (gchar** entry = proxies; entry && *entry && !proxy; ++entry)
        proxy = std::string(*entry) == "direct://" ? std::optional<std::string>("") : curlProxy(*entry);
    g_strfreev(proxies);
    return proxy;
}

curl_socket_t refuseSocket(void*, curlsocktype, curl_sockaddr*) {
    // A bad socket makes every connection attempt fail, so a transfer with no usable route never
    // reaches the network.
    return CURL_SOCKET_BAD;
}

}  // namespace

bool routeLikeTheDesktop(CURL* handle, const std::string& url, RedirectGuard& guard) {
    // The route is kept in the guard so that checkHop can compare each redirect with it.
    const std::optional<std::string> proxy = desktopRoute(url, guard.stop);
    guard.route = proxy;
    if (!proxy) {
        // No route the platform stack would take either: the transfer fails before it connects.
        libcurl().easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &refuseSocket);
        return false;
    }
    // Set either way, so that libcurl never reads the proxy variables on its own.
    libcurl().easy_setopt(handle, CURLOPT_PROXY, proxy->c_str());
    // An empty NOPROXY list exempts no host, so the chosen route applies to every host.
    libcurl().easy_setopt(handle, CURLOPT_NOPROXY, "");
    return true;
}

void setCommonRules(CURL* handle, const std::string& url, long maxRedirects, RedirectGuard& guard,
                    std::function<bool()> stop) {
    restrictToHttp(handle);
    libcurl().easy_setopt(handle, CURLOPT_URL, url.c_str());
    followRedirects(handle, maxRedirects, guard);
    // Set after followRedirects, which clears the guard, and before the route lookup, which reads
    // it to stay cancellable.
    guard.stop = std::move(stop);
    // The result is not needed here: a false one has already made every socket be refused.
    routeLikeTheDesktop(handle, url, guard);
    libcurl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                          static_cast<long>(std::chrono::milliseconds(transfer::kConnectTimeout).count()));
    libcurl().easy_setopt(handle, CURLOPT_USERAGENT, transfer::kUserAgent);
    // NOSIGNAL keeps libcurl from using signals, which is required when transfers run on several
    // threads.
    libcurl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

std::function<bool()> stopWhenSet(const std::atomic<bool>* flag) {
    // An empty function makes the proxy lookup synchronous and makes checkTransfer skip its stop
    // check.
    if (!flag)
        return {};
    return [flag] { return flag->load(); };
}

}  // namespace utility::curl
