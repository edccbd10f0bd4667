#include "ui/kit/png_surface.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "base/log/log.h"

namespace ui::kit {
namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->offset)
        png_error(png, "unexpected end of data");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

void logError(png_structp png, png_const_charp message) {
    LOGT("decodePngSurface", "image decode failed: %s", message);
    png_longjmp(png, 1);
}

// Ancillary chunk oddities are not worth a log line per image.
void ignoreWarning(png_structp, png_const_charp) {}

// Runs on each decoded row while it is still in cache: straight to premultiplied alpha, rounded as
// c * a / 255 (exact for every c and a, so 0 and 255 need no special case). Red and blue are scaled
// together in one word: each 16-bit lane holds c * a + 128 <= 65153, so no carry crosses lanes.
// Skin shadows and masks are long runs of one pixel, so a pixel equal to its left neighbour reuses
// its result.
void premultiplyRow(png_structp, png_row_infop rowInfo, png_bytep row) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(row);
    const png_uint_32 width = rowInfo->width;
    std::uint32_t lastIn = 0;
    std::uint32_t lastOut = 0;
    for (png_uint_32 x = 0; x < width; ++x) {
        std::uint32_t p = pixels[x];
        if (p != lastIn) {
            std::uint32_t a = p >> 24;
            std::uint32_t rb = (p & 0x00FF00FFu) * a + 0x00800080u;
            rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            std::uint32_t g = ((p >> 8) & 0xFFu) * a + 0x80u;
            g = ((g + (g >> 8)) >> 8) & 0xFFu;
            lastIn = p;
            lastOut = (a << 24) | rb | (g << 8);
        }
        pixels[x] = lastOut;
    }
}

// Asks libpng for 8-bit ARGB words in native byte order, whatever the stored format.
void requestArgbWords(png_structp png, png_infop info) {
    int colorType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    constexpr bool little = std::endian::native == std::endian::little;
    if (little) {
        png_set_bgr(png);
    } else {
        png_set_swap_alpha(png);
    }
    png_set_filler(png, 0xFF, little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    png_set_interlace_handling(png);
    if (hasAlpha)
        png_set_read_user_transform_fn(png, premultiplyRow);
    png_read_update_info(png, info);
}

}  // namespace

bool isPng(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

namespace {

struct Decoding {
    Reader reader;
    int maxSide;
    std::vector<png_bytep> rows;
    cairo_surface_t* surface = nullptr;
};

// Everything that changes after setjmp lives in `decoding`, so it is still valid after a longjmp back.
bool readImage(png_structp png, png_infop info, Decoding& decoding) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &decoding.reader, readBytes);
    // Each IDAT chunk's CRC already guards the compressed bytes; the zlib checksum over the inflated
    // rows repeats that check at a tenth of the decode time.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    int width = static_cast<int>(png_get_image_width(png, info));
    int height = static_cast<int>(png_get_image_height(png, info));
    if (width > decoding.maxSide || height > decoding.maxSide) {
        LOGT("decodePngSurface", "image too large: %d x %d", width, height);
        return false;
    }
    requestArgbWords(png, info);
    decoding.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(decoding.surface) != CAIRO_STATUS_SUCCESS)
        png_error(png, "out of memory");
    unsigned char* pixels = cairo_image_surface_get_data(decoding.surface);
    int stride = cairo_image_surface_get_stride(decoding.surface);
    decoding.rows.resize(height);
    for (int y = 0; y < height; ++y)
        decoding.rows[y] = pixels + static_cast<std::size_t>(y) * stride;
    png_read_image(png, decoding.rows.data());
    png_read_end(png, nullptr);
    cairo_surface_mark_dirty(decoding.surface);
    return true;
}

}  // namespace

cairo_surface_t* decodePngSurface(const std::uint8_t* data, std::size_t size, int maxSide) {
    if (!isPng(data, size))
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, logError, ignoreWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    Decoding decoding{{data, size}, maxSide, {}, nullptr};
    bool ok = info && readImage(png, info, decoding);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (ok)
        return decoding.surface;
    if (decoding.surface)
        cairo_surface_destroy(decoding.surface);
    return nullptr;
}

}  // namespace ui::kit
