#pragma once
// Every image of the skin, drawn from one description at any scale.

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace skin::painter {

struct SkinImage {
    std::string name;  // path inside the archive, "/" separated
    int width;         // at 1x
    int height;
    std::function<void(cairo_t*)> draw;  // in 1x units
};

std::vector<SkinImage> skinImages();

}  // namespace skin::painter
