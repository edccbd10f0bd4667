#pragma once
// Skin images decoded once and kept for the process (window thread only), at the size the DPI state
// asks for: under scaling an "enlarge200/" copy is used as is (scaled by 0.75 at factor 1.5), else the
// plain image is scaled by the factor.

#include <string>

#include "ui/kit/bitmap.h"

namespace ui::kit {

struct SkinImage {
    Bitmap bitmap;              // null when the file is missing or does not decode
    float coordinateScale = 1;  // multiply skin coordinates (source, corner) by this
};

// `file` relative to the skin, or an absolute path read from disk. Failures are logged once per name.
const SkinImage& loadSkinImage(const std::string& file, bool dpiScaled);

// Drops every cached image (tests that change the DPI state or the skin files).
void clearSkinImages();

}  // namespace ui::kit
