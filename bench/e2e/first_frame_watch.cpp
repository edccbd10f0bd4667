#include "bench/e2e/first_frame_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <set>

#include "standin/user/screen_windows.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// A window may go between the server's notice and the request that names it; that is no failure here.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

FirstFrameWatch::FirstFrameWatch() : display_(XOpenDisplay(nullptr)) {
    int errors = 0;
    int events = 0;
    if (!display_ || !XDamageQueryExtension(display_, &events, &errors))
        return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    damageEvents_ = events;
}

FirstFrameWatch::~FirstFrameWatch() {
    // The damage records go with the connection.
    if (display_)
        XCloseDisplay(display_);
}

FrameTimes FirstFrameWatch::wait(pid_t pid, Clock::time_point start, std::chrono::milliseconds limit,
                                 int minWidth) {
    FrameTimes times;
    if (!ready())
        return times;
    const auto previous = XSetErrorHandler(ignoreError);
    std::set<unsigned long> watched;
    const auto since = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    // Each window of the process is watched from the moment it is seen; its pixels are read now (it may
    // have been drawn before the watch began) and again whenever the server reports drawing to it.
    const auto painted = [&] {
        for (const standin::ScreenWindow& window : standin::windowsOf(pid)) {
            if (window.width < minWidth)
                continue;
            if (watched.insert(window.id).second) {
                XDamageCreate(display_, window.id, XDamageReportNonEmpty);
                XSync(display_, False);
                if (times.mapped == 0)
                    times.mapped = since();
            }
            if (standin::isPainted(window))
                return true;
        }
        return false;
    };
    bool changed = true;
    const auto deadline = start + limit;
    while (Clock::now() < deadline) {
        if (changed && painted()) {
            times.painted = since();
            break;
        }
        changed = false;
        if (!XPending(display_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        }
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == damageEvents_ + XDamageNotify) {
                // Cleared before the pixels are read, so that drawing after the read reports again.
                XDamageSubtract(display_, reinterpret_cast<XDamageNotifyEvent&>(event).damage, None, None);
                changed = true;
            } else if (event.type == MapNotify || event.type == ConfigureNotify) {
                changed = true;
            }
        }
        XSync(display_, False);
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
    return times;
}

}  // namespace bench
