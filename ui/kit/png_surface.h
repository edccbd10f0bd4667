#pragma once
// PNG bytes decoded by libpng straight into a premultiplied ARGB32 cairo surface: the format the painter
// draws from, with no intermediate pixel buffer or second conversion pass (the first window decodes every
// skin image it shows, so this path sets its start-up time).

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace ui::kit {

bool isPng(const std::uint8_t* data, std::size_t size);

// Gray, palette, transparency and 16-bit images are expanded to 8-bit ARGB. nullptr (failure logged)
// when the bytes do not decode or a side is larger than `maxSide`.
cairo_surface_t* decodePngSurface(const std::uint8_t* data, std::size_t size, int maxSide);

}  // namespace ui::kit
