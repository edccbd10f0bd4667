/*
 * Decodes image bytes into a Bitmap's shared cairo ARGB32 surface and reads single pixels back. A
 * PNG at scale 1.0 goes straight to decodePngSurface. Other input first has its PNG or JPEG header
 * size checked. It is then fed to a gdk-pixbuf loader in slices, and the loader's size-prepared
 * signal can refuse it; it is optionally scaled and copied by fromRgbRows into premultiplied
 * pixels. resampledBand redraws a horizontal strip through cairo, and surfacePixel undoes the
 * premultiplication for pixelAt. Each Pixels destroys its surface when the last Bitmap holding it
 * goes away.
 */
#include "ui/kit/bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>

#include "base/log/log.h"
#include "ui/kit/bitmap_pixels.h"
#include "ui/kit/geometry.h"
#include "ui/kit/png_surface.h"

namespace ui::kit {
namespace {

// The bytes go to the decoder in slices, so that a header announcing an image too large stops the
// decoding before the pixels.
constexpr std::size_t kDecodeSlice = 64 * 1024;

// Lets unique_ptr drop the pixbuf reference it holds, so every early return in decode releases it.
struct PixbufDeleter {
    void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

bool tooLarge(int width, int height) {
    if (width <= Bitmap::kMaxImageSide && height <= Bitmap::kMaxImageSide)
        return false;
    LOGT("Bitmap::decode", "image too large: %d x %d", width, height);
    return true;
}

// Reads `bytes` bytes starting at `at` as a big-endian number; callers check the buffer length
// first. For example, 0x01 0x2C gives 300.
int bigEndian(const std::vector<std::uint8_t>& b, size_t at, int bytes) {
    int value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | b[at + static_cast<size_t>(i)];
    return value;
}

// The size a PNG or JPEG header announces, read before any decoder sees the bytes; false for other
// formats (the loader's own size report guards those).
bool headerTooLarge(const std::vector<std::uint8_t>& b) {
    // In a PNG the first chunk's width and height sit at bytes 16 and 20, four bytes each; the
    // mask clears the top bit so that a huge value stays a positive int and is refused.
    if (isPng(b.data(), b.size()) && b.size() >= 24)
        return tooLarge(bigEndian(b, 16, 4) & 0x7FFFFFFF, bigEndian(b, 20, 4) & 0x7FFFFFFF);
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    // Walks the JPEG segments after the start marker. Each segment is 0xFF, a marker byte and a
    // two-byte length that counts itself but not the marker, hence the jump of 2 + length. The
    // walk stops at a byte that is not 0xFF, or when fewer than nine bytes remain, which is enough
    // to read a frame header's size.
    for (size_t at = 2; at + 9 <= b.size() && b[at] == 0xFF;) {
        int marker = b[at + 1];
        // These are the JPEG start-of-frame markers; 0xC4, 0xC8 and 0xCC fall in the range but
        // carry no size. The frame height is at offset 5 and the width at offset 7.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
            return tooLarge(bigEndian(b, at + 7, 2), bigEndian(b, at + 5, 2));
        at += 2 + static_cast<size_t>(bigEndian(b, at + 2, 2));
    }
    return false;
}

// Runs as soon as the loader knows the size, before any pixels; `refused` points at decodePixbuf's
// local flag.
void onSizePrepared(GdkPixbufLoader*, gint width, gint height, gpointer refused) {
    if (tooLarge(width, height))
        *static_cast<bool*>(refused) = true;
}

PixbufPtr decodePixbuf(const std::vector<std::uint8_t>& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool refused = false;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &refused);
    GError* error = nullptr;
    bool ok = true;
    // Feeding stops after a failed write or once the size was refused, so at most the slice
    // holding the header is decoded.
    for (std::size_t at = 0; ok && !refused && at < bytes.size(); at += kDecodeSlice) {
        ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, std::min(kDecodeSlice, bytes.size() - at),
                                     &error);
    }
    // The refusal was already logged by tooLarge, so it is not logged here as a failure.
    if (refused) {
        gdk_pixbuf_loader_close(loader, nullptr);
        g_clear_error(&error);
        g_object_unref(loader);
        return nullptr;
    }
    ok = ok && gdk_pixbuf_loader_close(loader, &error);
    if (!ok) {
        gdk_pixbuf_loader_close(loader, nullptr);
        LOGP("image decode failed: %s", error ? error->message : "unknown");
        g_clear_error(&error);
        g_object_unref(loader);
        return nullptr;
    }
    // The loader owns its pixbuf, so a reference is taken before the loader is released; the
    // PixbufPtr then owns that reference.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf)
        g_object_ref(pixbuf);
    g_object_unref(loader);
    return PixbufPtr(pixbuf);
}

}  // namespace

// Returns 0 for points off the surface and for fully transparent pixels; the flush makes pending
// cairo drawing visible in the data. Unpremultiplying rounds: alpha 128 with a stored 64 gives
// (64*255 + 64) / 128 = 128, capped at 255.
std::uint32_t surfacePixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0;
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    std::uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    auto unpremultiply = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (unpremultiply((p >> 16) & 0xFF) << 16) | (unpremultiply((p >> 8) & 0xFF) << 8) |
           unpremultiply(p & 0xFF);
}

// A null Bitmap results for empty or too-large sizes, a null row pointer or a failed surface. Each
// channel is premultiplied with rounding: alpha 128 and red 255 give (255*128 + 127) / 255 = 128.
// Without alpha a pixel takes 3 bytes and is opaque, and `stride` is the input row pitch.
Bitmap Bitmap::fromRgbRows(int width, int height, int stride, bool hasAlpha, const std::uint8_t* rows) {
    Bitmap bitmap;
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide || !rows)
        return bitmap;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return bitmap;
    }
    unsigned char* out = cairo_image_surface_get_data(surface);
    int outStride = cairo_image_surface_get_stride(surface);
    int channels = hasAlpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rows + static_cast<size_t>(y) * stride;
        auto* line = reinterpret_cast<std::uint32_t*>(out + static_cast<size_t>(y) * outStride);
        for (int x = 0; x < width; ++x, in += channels) {
            std::uint32_t a = hasAlpha ? in[3] : 255;
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            line[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
        }
    }
    // Tells cairo that its data was written directly, so later drawing from the surface sees it.
    cairo_surface_mark_dirty(surface);
    bitmap.pixels_ = std::make_shared<Pixels>(surface);
    return bitmap;
}

Bitmap Bitmap::decode(const std::vector<std::uint8_t>& bytes, double scale) {
    if (bytes.empty())
        return {};
    // A scale within 1e-6 of one counts as unscaled and skips resampling.
    bool unscaled = std::fabs(scale - 1.0) <= 1e-6;
    // PNG at its own size (every skin image at scale 1.0) skips gdk-pixbuf and its copy; resampling
    // stays with gdk-pixbuf.
    if (unscaled && isPng(bytes.data(), bytes.size())) {
        cairo_surface_t* surface = decodePngSurface(bytes.data(), bytes.size(), kMaxImageSide);
        return surface ? Bitmap(std::make_shared<Pixels>(surface)) : Bitmap();
    }
    if (headerTooLarge(bytes))
        return {};
    PixbufPtr pixbuf = decodePixbuf(bytes);
    if (!pixbuf)
        return {};
    int w = gdk_pixbuf_get_width(pixbuf.get());
    int h = gdk_pixbuf_get_height(pixbuf.get());
    // The scaled size truncates and is at least 1: 100 x 40 at 1.5 gives 150 x 60, and at 0.001
    // gives 1 x 1. The reset releases the unscaled pixbuf.
    if (!unscaled) {
        int sw = std::max(1, static_cast<int>(w * scale));
        int sh = std::max(1, static_cast<int>(h * scale));
        pixbuf.reset(gdk_pixbuf_scale_simple(pixbuf.get(), sw, sh, GDK_INTERP_BILINEAR));
        if (!pixbuf)
            return {};
    }
    return fromRgbRows(gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get()),
                       gdk_pixbuf_get_rowstride(pixbuf.get()), gdk_pixbuf_get_has_alpha(pixbuf.get()),
                       gdk_pixbuf_read_pixels(pixbuf.get()));
}

// The transform maps the band's width onto `width` and its `rows` onto `height`, and the offset
// -top puts row `top` at 0. For example, a 100-wide band of 10 rows drawn into 200 x 40 scales by
// 2 and 4. Pad extension repeats the edge pixels so the filter does not fade the borders to
// transparent.
Bitmap Bitmap::resampledBand(int top, int rows, int width, int height) const {
    if (!pixels_ || top < 0 || rows <= 0 || top + rows > this->height() || width <= 0 || height <= 0 ||
        width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        return {};
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, static_cast<double>(width) / this->width(), static_cast<double>(height) / rows);
    cairo_set_source_surface(cr, pixels_->surface, 0, -top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, this->width(), rows);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return Bitmap(std::make_shared<Pixels>(surface));
}

// A null bitmap reports 0 for both width and height.
int Bitmap::width() const {
    return pixels_ ? cairo_image_surface_get_width(pixels_->surface) : 0;
}
int Bitmap::height() const {
    return pixels_ ? cairo_image_surface_get_height(pixels_->surface) : 0;
}

std::uint32_t Bitmap::pixelAt(int x, int y) const {
    return pixels_ ? surfacePixel(pixels_->surface, x, y) : 0;
}

}  // namespace ui::kit
