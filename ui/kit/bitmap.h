#pragma once
// A decoded image ready to paint: premultiplied 32-bit pixels shared between copies (copies are cheap and
// never change the pixels).

#include <cstdint>
#include <memory>
#include <vector>

namespace ui::kit {

class Bitmap {
  public:
    Bitmap() = default;

    // The largest side of an image that is decoded at all: more than a skin or a campaign image needs.
    static constexpr int kMaxImageSide = 4096;

    // Decodes PNG, JPEG, BMP, ICO... by content (not by name), then scales by `scale` (1.0: as is).
    // The size is read from the header first: a larger image than kMaxImageSide is refused before any
    // pixel is decoded. A null Bitmap when the bytes do not decode or are refused.
    static Bitmap decode(const std::vector<std::uint8_t>& bytes, double scale = 1.0);
    // From straight (not premultiplied) RGB or RGBA rows, 8 bits a channel.
    static Bitmap fromRgbRows(int width, int height, int stride, bool hasAlpha, const std::uint8_t* rows);

    // Rows [top, top + rows) of this bitmap resampled to width x height with a high-quality filter; null
    // when the band or the size is empty or too large.
    Bitmap resampledBand(int top, int rows, int width, int height) const;

    bool isNull() const { return !pixels_; }
    int width() const;
    int height() const;
    // ARGB of one pixel, un-premultiplied (tests read what was painted with it).
    std::uint32_t pixelAt(int x, int y) const;

    struct Pixels;
    explicit Bitmap(std::shared_ptr<Pixels> pixels) : pixels_(std::move(pixels)) {}
    const Pixels* pixels() const { return pixels_.get(); }

  private:
    std::shared_ptr<Pixels> pixels_;
};

}  // namespace ui::kit
