#pragma once
// One paint pass over a window's tree: the drawing operations controls use. The drawing surface stays
// behind it (see painter_backend.h), so controls see no graphics-library types. A listing pass draws
// nothing: it only collects the images a paint would draw, so that they can be decoded ahead.

#include <string>
#include <string_view>
#include <vector>

#include "ui/kit/bitmap.h"
#include "ui/kit/geometry.h"
#include "ui/kit/image_string.h"
#include "ui/kit/text_style.h"

namespace ui::kit {

class Painter {
  public:
    struct Backend;
    explicit Painter(Backend& backend) : backend_(&backend) {}
    // The listing pass: each image the paint asks for is appended to `images` (and counts as drawn);
    // fills, texts and bitmaps are skipped, clips are kept as rectangles.
    explicit Painter(std::vector<ImageSpec>& images) : listed_(&images) {}

    void fillRect(const Rect& rect, Color color, int radius = 0);
    void strokeRect(const Rect& rect, int width, Color color, int radius = 0);
    // An image string drawn into the control rectangle (its dest, source, corner and fade applied).
    // False when the image is missing or does not decode (nothing is drawn).
    bool drawImage(const std::string& imageString, const Rect& controlRect);
    bool drawImage(const ImageSpec& image, const Rect& controlRect);
    // A whole bitmap stretched to `dest`; `smooth` false draws the nearest pixel.
    void drawBitmap(const Bitmap& bitmap, const Rect& dest, bool smooth);
    void drawText(std::string_view text, const Rect& rect, const TextStyle& style);

    // Clip stack: nested clips intersect; every push needs its pop.
    void pushClip(const Rect& rect, int cornerRadius = 0);
    void popClip();
    // The area still drawable (controls outside it are skipped).
    Rect clipBox() const;

  private:
    Backend* backend_ = nullptr;
    std::vector<ImageSpec>* listed_ = nullptr;
    std::vector<Rect> listedClips_;
};

}  // namespace ui::kit
