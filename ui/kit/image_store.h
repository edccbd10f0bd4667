#pragma once
// Skin images decoded once and kept for the process (window thread only), at the size the DPI state
// asks for: under scaling an "enlarge200/" copy is used as is (scaled by 0.75 at factor 1.5), else the
// plain image is scaled by the factor.

#include <future>
#include <map>
#include <string>
#include <vector>

#include "ui/kit/bitmap.h"
#include "ui/kit/image_string.h"

namespace ui::kit {

struct SkinImage {
    Bitmap bitmap;              // null when the file is missing or does not decode
    float coordinateScale = 1;  // multiply skin coordinates (source, corner) by this
};

// `file` relative to the skin, or an absolute path read from disk. Failures are logged once per name.
const SkinImage& loadSkinImage(const std::string& file, bool dpiScaled);

// Images decoded on a worker thread, by their place in the cache; handed to the window thread as a value.
using DecodedSkinImages = std::map<std::string, SkinImage>;
// Decodes the skin images of `images` that are not cached yet on a worker thread, from copies of their
// bytes taken here, so that a window's first paint need not decode them (absolute paths are left to
// loadSkinImage). Window thread.
std::future<DecodedSkinImages> decodeSkinImagesAhead(const std::vector<ImageSpec>& images);
// Caches what decoded (window thread); loadSkinImage still tries, and logs, what did not.
void adoptSkinImages(DecodedSkinImages images);

// Drops every cached image (tests that change the DPI state or the skin files).
void clearSkinImages();

}  // namespace ui::kit
