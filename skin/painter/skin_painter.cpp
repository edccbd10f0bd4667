// Draws every skin image into a folder, once at 1x and once at 2x under "enlarge200/".

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "skin/painter/images.h"

namespace {

// Draws one image at the given scale into a fresh ARGB surface. For example, a 36 × 34 image
// becomes a 72 × 68 surface at 2.
bool paint(const skin::painter::SkinImage& image, int scale, const std::filesystem::path& file) {
    std::error_code error;
    // Errors land in `error` rather than throwing; a folder that cannot be made shows up as the
    // PNG write failing below.
    std::filesystem::create_directories(file.parent_path(), error);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width * scale, image.height * scale);
    cairo_t* cr = cairo_create(surface);
    // Scaling the context lets the 1x drawing code fill the enlarged surface unchanged.
    cairo_scale(cr, scale, scale);
    image.draw(cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const auto& image : skin::painter::skinImages()) {
        // The first image that cannot be written ends the run with exit 1. When the 1x copy fails,
        // the 2x copy is not attempted, due to short-circuiting.
        if (!paint(image, 1, root / image.name) || !paint(image, 2, root / "enlarge200" / image.name)) {
            return 1;
        }
    }
    return 0;
}
