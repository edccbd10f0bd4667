// Redirects between a TLS and a plain server on loopback: both stacks follow http to https and https to
// https, and refuse every hop from https down to http, also after an http start.

#include <gtest/gtest.h>

#include <string>

#include "standin/services/harness/log_capture.h"
#include "tests/http/loopback_server.h"
#include "tests/http/test_certificate.h"
#include "utility/curl/curl_handles.h"
#include "utility/http/http_downloader.h"

namespace {

using mirelo::test::LoopbackServer;
using mirelo::test::TestCertificate;
using mirelo::test::TrustedForThePlatformStack;
using Connection = LoopbackServer::Connection;

// Timeout in seconds for the platform downloader; the libcurl transfer below sets its own
// 10-second limit.
constexpr unsigned kShortTimeoutSeconds = 5;

// libcurl write callback: appends the size × count bytes to the std::string passed as `out` and
// returns that same count, since libcurl aborts the transfer when a write callback reports fewer
// bytes than it was given.
size_t keepBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A libcurl transfer with the redirect rule every transfer of the program uses.
bool curlFetch(const std::string& url, const std::string& certificate, std::string& out) {
    utility::curl::CurlEasy curl = utility::curl::createCurlEasy();
    CURL* handle = curl.get();
    utility::curl::RedirectGuard guard;
    utility::curl::restrictToHttp(handle);
    utility::curl::followRedirects(handle, 30, guard);
    utility::curl::libcurl().easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The self-signed test certificate is the only CA bundle, so the TLS server on loopback
    // verifies.
    utility::curl::libcurl().easy_setopt(handle, CURLOPT_CAINFO, certificate.c_str());
    utility::curl::libcurl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &keepBody);
    utility::curl::libcurl().easy_setopt(handle, CURLOPT_WRITEDATA, &out);
    // The L suffix matters: easy_setopt takes variadic arguments and libcurl reads a long for
    // CURLOPT_TIMEOUT.
    utility::curl::libcurl().easy_setopt(handle, CURLOPT_TIMEOUT, 10L);
    // A refused redirect makes the transfer end with an error, so a refusal reads as false here.
    return utility::curl::libcurl().easy_perform(handle) == CURLE_OK;
}

// One scenario: whether it starts on the TLS server, the path asked for there, and whether both
// clients end at "hello".
struct RedirectCase {
    const char* what;
    bool startSecure;
    const char* path;
    bool followed;
};

TEST(SecureRedirectTest, HttpsNeverStepsDownToHttp) {
    const TestCertificate certificate;
    ASSERT_TRUE(certificate.made);
    const TrustedForThePlatformStack trust(certificate.certificate);
    ASSERT_TRUE(trust.ok());
    LoopbackServer secure(certificate.certificate, certificate.key);
    LoopbackServer plain;
    const auto ok = [](Connection& c, auto&) { c.send(LoopbackServer::response(200, "hello")); };
    // Builds a handler that answers 302 with the given Location; the location is captured by
    // value, so each route keeps its own copy.
    const auto redirectTo = [](std::string location) {
        return [location](Connection& c, auto&) {
            c.send(LoopbackServer::response(302, "", "Location: " + location + "\r\n"));
        };
    };
    secure.route("/ok", ok);
    secure.route("/to-plain", redirectTo(plain.url("/ok")));
    // A relative Location, resolved against the TLS server, so the hop stays on https.
    secure.route("/to-secure", redirectTo("/ok"));
    plain.route("/ok", ok);
    plain.route("/to-secure", redirectTo(secure.url("/ok")));
    // plain → secure "/to-plain" → plain "/ok": the second hop is the step down that must be
    // refused.
    plain.route("/bounce", redirectTo(secure.url("/to-plain")));

    const RedirectCase cases[] = {
        {"https to http", true, "/to-plain", false},
        {"http to https to http", false, "/bounce", false},
        {"https to https", true, "/to-secure", true},
        {"http to https", false, "/to-secure", true},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string url = c.startSecure ? secure.url(c.path) : plain.url(c.path);
        // Counted before the case runs, so only the requests this case makes are compared at the
        // end.
        const size_t plainRequests = plain.requestHeads().size();
        standin::LogCapture log;

        utility::CHttpDownloader platform(kShortTimeoutSeconds);
        std::string body;
        EXPECT_EQ(platform.download2mem(body, url), c.followed);
        EXPECT_EQ(body, c.followed ? "hello" : "");
        std::string curlBody;
        EXPECT_EQ(curlFetch(url, certificate.certificate, curlBody), c.followed);
        EXPECT_EQ(curlBody, c.followed ? "hello" : "");

        if (!c.followed) {
            EXPECT_TRUE(log.has("utility::CHttpClient::sendRequest", "redirect refused! http"));
            EXPECT_TRUE(log.has("utility::curl::followRedirects", "redirect from https to http refused"));
            // No request reached the plain server after the secure hop.
            const size_t started = c.startSecure ? 0 : 2;
            EXPECT_EQ(plain.requestHeads().size(), plainRequests + started);
        }
    }
}

}  // namespace
