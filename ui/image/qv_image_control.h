#pragma once
// QVImageControl: shows an image file from disk (a game icon) filling its rectangle. The image is cut to
// a centred horizontal band of the control's aspect ratio and resampled once per load with a
// high-quality filter; every paint after that draws the ready copy. Files whose header announces more
// than Bitmap::kMaxImageSide a side are refused undecoded.

#include <memory>
#include <string>

#include "ui/kit/control.h"

class QVImageControl : public ui::kit::Control {
  public:
    QVImageControl();
    ~QVImageControl() override;

    // On: _setBkImage decodes the file and this control draws it. Off: the file becomes the ordinary
    // background image. Set it before loading.
    void setImageMode(bool on) { imageMode_ = on; }
    bool imageMode() const { return imageMode_; }

    // Loads an image file (format found from the content). A file that does not decode is logged and
    // switches image mode off.
    void _setBkImage(const std::string& path);

    void event(const ui::kit::Event& e) override;

    // The rows cut from a W × H source for a w × h control: the first row and the count.
    struct Band {
        int top;
        int rows;
    };
    static Band bandFor(int sourceWidth, int sourceHeight, int width, int height);

    bool hasSourceImage() const;
    bool hasScaledImage() const;

  protected:
    void paintBkImage(ui::kit::Painter& painter) override;

  private:
    struct Images;
    bool imageMode_ = false;
    std::unique_ptr<Images> images_;
};

// Makes the layout class "QVImageControl" (exact letter case) build this control.
void registerQVImageControlFactory();
