/*
 * Finds and works the program's windows on the X display, by their expected size and by clicks and
 * keys sent through the xdotool command. A window matches a shape when its width and height equal
 * the shape's layout size times one of the scales 1, 1.25, 1.5 or 2, within one pixel. The scale
 * found this way maps a control's layout rectangle to screen pixels, for a click at its centre.
 * The wait methods repeat these lookups every 50 ms until one succeeds or the timeout passes.
 */
#include "standin/user/window_driver.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

// Declared so that the spawned xdotool inherits this process's whole environment, DISPLAY
// included.
extern char** environ;

namespace standin {
namespace {

constexpr std::chrono::milliseconds kPoll{50};

// The display scale that makes a window of `size` as large as `window`; nothing when no scale does.
std::optional<double> scaleOf(const ScreenWindow& window, const ControlPlace& size) {
    // Scales are tried in order, and the first that fits wins. For a 400×300 layout and a 600×450
    // window, 1.0 and 1.25 miss and 1.5 matches.
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        if (std::abs(window.width - size.windowWidth * scale) <= 1 &&
            std::abs(window.height - size.windowHeight * scale) <= 1)
            return scale;
    }
    return std::nullopt;
}

template <typename Found>
Found waitFor(const std::function<Found()>& look, std::chrono::milliseconds timeout) {
    // The lookup runs before the deadline test, so a zero timeout still tries once. On timeout the
    // last result, empty or false, is returned.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Found found = look(); found || std::chrono::steady_clock::now() >= end)
            return found;
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace

bool runXdotool(const std::string& arguments) {
    // Arguments are split on whitespace, so no single argument can contain a space. words owns the
    // strings that argv points into, so it must outlive the spawn.
    std::vector<std::string> words{"xdotool"};
    std::istringstream split(arguments);
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // True only when xdotool, found through PATH, exits with status 0.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<ScreenWindow> WindowDriver::windowOf(const WindowShape& shape) const {
    const auto size = windowSize(shape);
    std::optional<ScreenWindow> topmost;
    // With no known size for the shape, no window is searched. windowsOf lists windows bottom
    // first, so the last match kept is the topmost.
    for (const ScreenWindow& window : size ? windowsOf(program_) : std::vector<ScreenWindow>{}) {
        if (scaleOf(window, *size))
            topmost = window;
    }
    return topmost;
}

std::optional<ScreenWindow> WindowDriver::windowOtherThan(const WindowShape& shape) const {
    const auto size = windowSize(shape);
    std::optional<ScreenWindow> topmost;
    for (const ScreenWindow& window : windowsOf(program_)) {
        // Without a known size for the shape, every window of the program counts as another
        // window.
        if (!size || !scaleOf(window, *size))
            topmost = window;
    }
    return topmost;
}

std::optional<ScreenWindow> WindowDriver::waitForWindow(const WindowShape& shape,
                                                        std::chrono::milliseconds timeout) const {
    return waitFor<std::optional<ScreenWindow>>([&] { return windowOf(shape); }, timeout);
}

std::optional<ScreenWindow> WindowDriver::waitForOtherWindow(const WindowShape& shape,
                                                             std::chrono::milliseconds timeout) const {
    return waitFor<std::optional<ScreenWindow>>([&] { return windowOtherThan(shape); }, timeout);
}

bool WindowDriver::waitForWindowGone(const WindowShape& shape, std::chrono::milliseconds timeout) const {
    return waitFor<bool>([&] { return !windowOf(shape); }, timeout);
}

bool WindowDriver::click(const WindowShape& shape, const std::string& control,
                         const std::string& within) const {
    const auto window = windowOf(shape);
    const auto place = window ? controlPlace(shape, control, within) : std::nullopt;
    const auto scale = place ? scaleOf(*window, *place) : std::nullopt;
    if (!scale)
        return false;
    // For a window at 100,50, a control spanning 10..90 × 20..40 and scale 1.5: x = 100 + 75 = 175
    // and y = 50 + 45 = 95.
    const int x = window->x + static_cast<int>((place->left + place->right) / 2.0 * *scale);
    const int y = window->y + static_cast<int>((place->top + place->bottom) / 2.0 * *scale);
    // Moves the pointer, waits 50 ms, then presses button 1. The press goes to whatever window
    // lies under the pointer at that moment.
    return runXdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 click 1");
}

bool WindowDriver::pressKeys(const ScreenWindow& window, const std::string& keys) const {
    // Focuses the window and waits for the focus to take hold, then types keys 60 ms apart. Each
    // whitespace-separated word of keys becomes a separate key name.
    return runXdotool("windowfocus --sync " + std::to_string(window.id) + " sleep 0.05 key --delay 60 " +
                      keys);
}

}  // namespace standin
