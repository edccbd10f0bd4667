/*
 * Decides which statuses count as redirects and which Location targets a client may follow,
 * resolving each target against the URL it came from.
 */
#include "utility/http/redirect_rule.h"

#include <libsoup/soup.h>

#include <string>

#include "base/log/log.h"

namespace utility {

bool isRedirectStatus(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

GUri* redirectTarget(GUri* from, const char* location, const char* tag) {
    GUri* to = g_uri_parse_relative(from, location, static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (!to)
        return nullptr;
    const std::string scheme = g_uri_get_scheme(to);
    const char* host = g_uri_get_host(to);
    const bool fromSecure = std::string(g_uri_get_scheme(from)) == "https";
    // A move from https to http is refused even to the same host, and so is a target with a
    // missing or empty host.
    if ((scheme != "http" && scheme != "https") || !host || !*host || (fromSecure && scheme == "http")) {
        LOGT(tag, "redirect refused! %s", scheme.c_str());
        g_uri_unref(to);
        return nullptr;
    }
    return to;
}

}  // namespace utility
