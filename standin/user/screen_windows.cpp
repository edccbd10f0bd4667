/*
 * Reads the X server as a user sees it, through one Xlib connection opened on first use and kept
 * for the whole process. windowsOf lists the root's children in stacking order and keeps the
 * viewable ones whose _NET_WM_PID matches. isTopmost compares a window with the last viewable
 * child in that order. isPainted and captureWindow both take the window's pixels with XGetImage:
 * the first samples them for any colour different from the top-left pixel, the second copies them
 * into a cairo surface written out as PNG. CoverWindow maps a screen-sized override-redirect
 * window on the same connection and destroys it with the object.
 */
#include "standin/user/screen_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <memory>
#include <vector>

namespace standin {
namespace {

// These deleters release the connection and images through Xlib's own calls when their handles go.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImageHandle = std::unique_ptr<XImage, ImageDestroyer>;

// One connection per process, opened on first use; the drivers and benchmarks poll often.
Display* display() {
    // The function-local static is initialised once and closed at process exit. If the open fails,
    // the pointer stays null for the rest of the process, and every caller sees no display.
    static DisplayHandle connection(XOpenDisplay(nullptr));
    return connection.get();
}

bool pidOf(Display* d, Window window, pid_t& pid) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The atom is interned once, on the first call. Every caller passes the one shared connection.
    static const Atom kPid = XInternAtom(d, "_NET_WM_PID", False);
    // Asks for one 32-bit CARDINAL. Xlib hands format-32 data back as longs, hence the unsigned
    // long read. A window without the property fails this check and is never matched.
    const bool found = XGetWindowProperty(d, window, kPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                          &after, &data) == Success &&
                       type == XA_CARDINAL && format == 32 && items == 1;
    if (found)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return found;
}

std::string titleOf(Display* d, Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, window, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

// The top-level windows, bottom to top, as X stacks them.
std::vector<Window> topLevelWindows(Display* d) {
    // XSync makes the server process this client's pending requests before the tree is queried.
    XSync(d, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) && children)
        windows.assign(children, children + count);
    if (children)
        XFree(children);
    return windows;
}

bool isViewable(Display* d, Window window, XWindowAttributes& attributes) {
    // A window whose attributes cannot be read counts as not viewable, as does one that is
    // unmapped.
    return XGetWindowAttributes(d, window, &attributes) && attributes.map_state == IsViewable;
}

ImageHandle imageOf(Display* d, const ScreenWindow& window) {
    // A zero or negative size yields no image, so isPainted and captureWindow return false.
    if (window.width <= 0 || window.height <= 0)
        return nullptr;
    return ImageHandle(XGetImage(d, window.id, 0, 0, static_cast<unsigned>(window.width),
                                 static_cast<unsigned>(window.height), AllPlanes, ZPixmap));
}

}  // namespace

std::vector<ScreenWindow> windowsOf(pid_t pid) {
    std::vector<ScreenWindow> found;
    Display* d = display();
    if (!d)
        return found;
    for (Window window : topLevelWindows(d)) {
        pid_t owner = 0;
        XWindowAttributes attributes{};
        // The x and y come from the window's attributes, relative to its parent, the root.
        if (pidOf(d, window, owner) && owner == pid && isViewable(d, window, attributes))
            found.push_back({window, attributes.x, attributes.y, attributes.width, attributes.height,
                             titleOf(d, window)});
    }
    return found;
}

bool isTopmost(const ScreenWindow& window) {
    Display* d = display();
    if (!d)
        return false;
    Window topmost = 0;
    // Every client's viewable window takes part here, a CoverWindow included. The last one in
    // bottom-to-top order is the topmost.
    for (Window candidate : topLevelWindows(d)) {
        XWindowAttributes attributes{};
        if (isViewable(d, candidate, attributes))
            topmost = candidate;
    }
    return topmost == window.id;
}

CoverWindow::CoverWindow() {
    Display* d = display();
    if (!d)
        return;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    // override_redirect keeps a window manager from placing the window, so it sits at 0,0 and
    // covers the default screen in black.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, screen);
    id_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                        static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    // XSync returns only after the server has processed the map, so the cover is in place when the
    // constructor ends.
    XMapRaised(d, id_);
    XSync(d, False);
}

void CoverWindow::raise() {
    // Does nothing when there is no display or the window was never created.
    if (Display* d = display(); d && id_) {
        XRaiseWindow(d, id_);
        XSync(d, False);
    }
}

CoverWindow::~CoverWindow() {
    if (Display* d = display(); d && id_) {
        XDestroyWindow(d, id_);
        XSync(d, False);
    }
}

bool isPainted(const ScreenWindow& window) {
    Display* d = display();
    ImageHandle image = d ? imageOf(d, window) : nullptr;
    if (!image)
        return false;
    // Only the low 24 bits are compared. Every third pixel is sampled in each direction, so a
    // 10×10 window is checked at x and y in {0,3,6,9}: 16 pixels.
    const unsigned long first = XGetPixel(image.get(), 0, 0) & 0xFFFFFF;
    for (int y = 0; y < window.height; y += 3) {
        for (int x = 0; x < window.width; x += 3) {
            if ((XGetPixel(image.get(), x, y) & 0xFFFFFF) != first)
                return true;
        }
    }
    return false;
}

bool captureWindow(const ScreenWindow& window, const std::string& pngPath) {
    Display* d = display();
    ImageHandle image = d ? imageOf(d, window) : nullptr;
    if (!image)
        return false;
    // Each RGB24 pixel is a 32-bit word whose top byte cairo ignores, so the low 24 bits from
    // XGetPixel are stored unchanged. Rows are addressed by cairo's stride, which can exceed width
    // × 4.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, window.width, window.height);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < window.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + y * stride);
        for (int x = 0; x < window.width; ++x)
            row[x] = static_cast<std::uint32_t>(XGetPixel(image.get(), x, y) & 0xFFFFFF);
    }
    // Tells cairo its pixel memory was written directly, before the surface is encoded.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace standin
