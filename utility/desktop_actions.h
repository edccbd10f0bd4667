#pragma once
// Actions handed to the desktop session: opening a URL and rebooting.

#include <string>

namespace utility::usystem {

// True for text that starts with a URI scheme of two or more characters and a colon ("C:" is no scheme).
bool looksLikeUri(const std::string& text);

// Opens a URL (or a file's path) in the desktop's default application; falls back to xdg-open.
bool openUrl(const std::string& url);

// Asks logind to reboot the machine; true when the request was accepted.
bool restartSystem();

}  // namespace utility::usystem
