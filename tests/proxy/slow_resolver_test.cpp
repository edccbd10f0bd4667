// A proxy lookup that takes long (a proxy script, a slow network service) ends with the transfer that
// waits for it: a stopped libcurl transfer does not sit in the resolver until it answers.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "download/segmented/mul_curl_downloader.h"
#include "utility/curl/curl_downloader.h"

namespace {

// What the resolver saw of the last lookup.
std::atomic<bool> g_entered{false};
std::atomic<bool> g_cancelled{false};

// Answers "direct" after 20 s, unless the lookup is cancelled first.
gchar** lookUpSlowly(GProxyResolver*, const gchar*, GCancellable* cancellable, GError** error) {
    g_entered = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_cancellable_is_cancelled(cancellable) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (g_cancellable_set_error_if_cancelled(cancellable, error)) {
        g_cancelled = true;
        return nullptr;
    }
    gchar* direct[] = {const_cast<gchar*>("direct://"), nullptr};
    return g_strdupv(direct);
}

void lookUpInThread(GTask* task, gpointer resolver, gpointer url, GCancellable* cancellable) {
    GError* error = nullptr;
    gchar** proxies =
        lookUpSlowly(G_PROXY_RESOLVER(resolver), static_cast<const gchar*>(url), cancellable, &error);
    if (proxies)
        g_task_return_pointer(task, proxies, reinterpret_cast<GDestroyNotify>(g_strfreev));
    else
        g_task_return_error(task, error);
}

void lookUpAsync(GProxyResolver* resolver, const gchar* uri, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer data) {
    GTask* task = g_task_new(resolver, cancellable, callback, data);
    g_task_set_task_data(task, g_strdup(uri), g_free);
    g_task_run_in_thread(task, lookUpInThread);
    g_object_unref(task);
}

gchar** finishLookUp(GProxyResolver*, GAsyncResult* result, GError** error) {
    return static_cast<gchar**>(g_task_propagate_pointer(G_TASK(result), error));
}

gboolean supported(GProxyResolver*) {
    return TRUE;
}

// The resolver's class: a simple resolver whose own copy of the interface looks up slowly.
void initSlowResolverClass(gpointer klass, gpointer) {
    auto* resolver =
        static_cast<GProxyResolverInterface*>(g_type_interface_peek(klass, G_TYPE_PROXY_RESOLVER));
    resolver->is_supported = supported;
    resolver->lookup = lookUpSlowly;
    resolver->lookup_async = lookUpAsync;
    resolver->lookup_finish = finishLookUp;
}

// The slow resolver is the process's resolver from the start: GIO picks one once per process.
struct SlowResolverInstalled {
    SlowResolverInstalled() {
        GTypeQuery simple{};
        g_type_query(G_TYPE_SIMPLE_PROXY_RESOLVER, &simple);
        const GType type = g_type_register_static_simple(G_TYPE_SIMPLE_PROXY_RESOLVER, "MrSlowResolver",
                                                         simple.class_size, initSlowResolverClass,
                                                         simple.instance_size, nullptr, GTypeFlags(0));
        ::setenv("GIO_USE_PROXY_RESOLVER", "mirelo-slow", 1);
        g_io_extension_point_register(G_PROXY_RESOLVER_EXTENSION_POINT_NAME);
        g_io_extension_point_implement(G_PROXY_RESOLVER_EXTENSION_POINT_NAME, type, "mirelo-slow", 1000);
    }
};
const SlowResolverInstalled installed;

struct StopCase {
    const char* name;
    // Runs a transfer of `url` that `stop` ends; true when it succeeded.
    std::function<bool(const std::string& url, std::atomic<bool>& stop)> transfer;
};

TEST(SlowResolverTest, StoppingATransferEndsItsProxyLookup) {
    ASSERT_STREQ(G_OBJECT_TYPE_NAME(g_proxy_resolver_get_default()), "MrSlowResolver");
    const StopCase cases[] = {
        {"single request",
         [](const std::string& url, std::atomic<bool>& stop) {
             std::string out;
             return MRCurlDownloader().downloadMemory(url, {}, out, &stop);
         }},
        {"segmented",
         [](const std::string& url, std::atomic<bool>& stop) {
             std::atomic<int> threadCount{-1};
             MRMulCurlDownloader downloader({stop, threadCount});
             int error = 0;
             int detail = 0;
             return downloader.downloadFile(url, "/nonexistent/target", true, error, detail);
         }},
    };
    for (const StopCase& c : cases) {
        g_entered = false;
        g_cancelled = false;
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
        // Stops the transfer once it waits in the resolver.
        std::thread stopper([&stop, &ended] {
            while (!g_entered && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stop = true;
        });
        // Nothing listens on port 1: a transfer that got past the lookup would fail there.
        EXPECT_FALSE(c.transfer("http://127.0.0.1:1/doc", stop)) << c.name;
        ended = true;
        stopper.join();
        EXPECT_TRUE(g_cancelled) << c.name << ": the lookup ran to its end";
    }
}

}  // namespace
