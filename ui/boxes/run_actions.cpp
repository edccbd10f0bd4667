#include "ui/boxes/run_actions.h"

#include <strings.h>

#include "base/log/log.h"
#include "utility/desktop_actions.h"

namespace msg {
namespace {

std::function<void(int)>& quitHook() {
    static std::function<void(int)> hook;
    return hook;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t length = std::char_traits<char>::length(prefix);
    return text.size() > length && ::strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

void setQuitHook(std::function<void(int)> hook) {
    quitHook() = std::move(hook);
}

void endRun(int exitCode) {
    if (!quitHook()) {
        LOGP("no quit hook, exit code %d ignored", exitCode);
        return;
    }
    quitHook()(exitCode);
}

bool openWebPage(const std::string& url) {
    if (!startsWithNoCase(url, "https://") && !startsWithNoCase(url, "http://")) {
        LOGP("not a web address, not opened (%zu bytes)", url.size());
        return false;
    }
    for (unsigned char c : url) {
        // This check covers bytes 0x00–0x1F and DEL. Newlines, tabs and embedded NULs all make the
        // address refused.
        if (c < 0x20 || c == 0x7F) {
            LOGP("web address with control characters, not opened");
            return false;
        }
    }
    return utility::usystem::openUrl(url);
}

}  // namespace msg
