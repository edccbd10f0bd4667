/*
 * Builds the no-display message from three environment variables in turn. Each set value is
 * quoted, cut at 200 bytes, and has its control bytes replaced by "?".
 */
#include "app/startup/display_check.h"

#include <cstdlib>

namespace {

std::string describe(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::string(name) + " is not set";
    std::string shown;
    // Stops once 200 bytes are shown, so a long value cannot stretch the message line.
    for (const char* c = value; *c && shown.size() < 200; ++c)
        shown += static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f ? '?' : *c;
    return std::string(name) + "=\"" + shown + "\"";
}

}  // namespace

std::string noDisplayMessage() {
    return "no display found: could not open a window with " + describe("DISPLAY") + ", " +
           describe("WAYLAND_DISPLAY") + ", " + describe("GDK_BACKEND");
}
