/*
 * Paints a window's tree into a new ARGB32 image surface the size of the window, using a Painter
 * over a cairo context. It then either wraps that surface in a Bitmap or writes it to a PNG file
 * and destroys it.
 */
#include "ui/kit/offscreen.h"

#include "base/log/log.h"
#include "ui/kit/bitmap_pixels.h"
#include "ui/kit/painter_backend.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

cairo_surface_t* paintSurface(Window& window) {
    Size size = window.size();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    cairo_t* cr = cairo_create(surface);
    Painter::Backend backend{cr};
    Painter painter(backend);
    window.paint(painter);
    cairo_destroy(cr);
    // The context is destroyed and the surface flushed first, so the painted pixels are settled
    // before the Bitmap or PNG writer reads them.
    cairo_surface_flush(surface);
    return surface;
}

}  // namespace

Bitmap renderWindow(Window& window) {
    return Bitmap(std::make_shared<Bitmap::Pixels>(paintSurface(window)));
}

bool renderWindowToPng(Window& window, const std::string& path) {
    cairo_surface_t* surface = paintSurface(window);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    // A failed write is logged with cairo's own status text and reported as false; the surface was
    // already destroyed on both paths.
    if (status != CAIRO_STATUS_SUCCESS) {
        LOGP("render to %s failed: %s", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

}  // namespace ui::kit
