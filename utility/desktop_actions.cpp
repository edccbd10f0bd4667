/*
 * Hands actions to the desktop session through GIO. openUrl turns text that is not a URI into a
 * file URI, tries the default handler, and falls back to starting xdg-open. restartSystem calls
 * logind's Reboot method over the system bus. Each GError is logged and cleared, and each GObject
 * reference is dropped before returning.
 */
#include "utility/desktop_actions.h"

#include <gio/gio.h>

#include <cctype>

#include "base/log/log.h"
#include "utility/process.h"

namespace utility::usystem {

bool looksLikeUri(const std::string& text) {
    const auto colon = text.find(':');
    // A scheme needs a letter first and at least two characters before the colon, so "C:\x" and
    // "a:" are refused while "ab:" passes.
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        // After the first letter a scheme may hold only letters, digits, +, - and dot.
        const unsigned char c = text[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool openUrl(const std::string& url) {
    if (url.empty())
        return false;
    std::string uri = url;
    if (!looksLikeUri(url)) {
        GFile* file = g_file_new_for_commandline_arg(url.c_str());
        char* fileUri = g_file_get_uri(file);
        uri = fileUri;
        g_free(fileUri);
        g_object_unref(file);
    }
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return true;
    LOGP("open by the default application failed: %s", error ? error->message : "");
    g_clear_error(&error);
    // The fallback gets the same URI the GIO attempt used, including one built from a path.
    return static_cast<bool>(process::createWithArguments("xdg-open", {uri}, false));
}

bool restartSystem() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        LOGP("system bus unavailable: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    // Interactive, so that a polkit agent may ask the user when the policy wants it.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Reboot",
        g_variant_new("(b)", TRUE), nullptr, G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, &error);
    // The bus reference is dropped whether or not the call succeeded.
    g_object_unref(bus);
    // The call waits with a G_MAXINT timeout, so a pending authorisation prompt does not time it
    // out; a null reply covers a refusal and a bus failure alike.
    if (!reply) {
        LOGP("reboot refused: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace utility::usystem
