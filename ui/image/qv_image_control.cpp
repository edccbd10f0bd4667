/*
 * Decodes an image file into a bitmap and paints it filling the control. _setBkImage reads the
 * file through a capped reader, decodes it from memory with gdk-pixbuf and keeps it as the source.
 * paintBkImage then builds, on first need, a resampled copy of a centred band matching the
 * control's aspect ratio and reuses it. With image mode off, or after a failed decode, the
 * ordinary background image is used.
 */
#include "ui/image/qv_image_control.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "base/log/log.h"
#include "ui/kit/bitmap.h"
#include "ui/kit/control_factory.h"
#include "ui/kit/painter.h"
#include "utility/own_file.h"

namespace {

// A resampled copy larger than this is not built; the source is stretched by the draw instead.
constexpr int kMaxScaledSide = ui::kit::Bitmap::kMaxImageSide;

struct PixbufDeleter {
    void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

// Downloaded images are read through the capped reader (a FIFO in their place must not block the window
// thread), then decoded from memory.
constexpr size_t kMaxImageFileBytes = 64 * 1024 * 1024;

// Returns null on a read failure, an empty file, a decode error or an oversized image. The caller
// owns the returned reference.
PixbufPtr loadImageFile(const std::string& path) {
    const utility::FileRead read = utility::readOwnFileCapped(path, kMaxImageFileBytes);
    if (!read.ok() || read.bytes.empty())
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The header says the size before anything is decoded: an oversized image is decoded at 1×1 and
    // refused.
    bool tooLarge = false;
    g_signal_connect(
        loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* self, int width, int height, gpointer flag) {
            if (width > ui::kit::Bitmap::kMaxImageSide || height > ui::kit::Bitmap::kMaxImageSide) {
                *static_cast<bool*>(flag) = true;
                gdk_pixbuf_loader_set_size(self, 1, 1);
            }
        }),
        &tooLarge);
    const bool decoded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(read.bytes.data()),
                                                 read.bytes.size(), nullptr) &&
                         gdk_pixbuf_loader_close(loader, nullptr);
    // When the write fails, the && skips the first close, so the loader is closed here before it
    // is released.
    if (!decoded)
        gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = decoded && !tooLarge ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns its pixbuf. The extra reference keeps the pixbuf alive past the loader's
    // unref below.
    PixbufPtr result(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
    g_object_unref(loader);
    return result;
}

ui::kit::Bitmap toBitmap(GdkPixbuf* pixbuf) {
    return ui::kit::Bitmap::fromRgbRows(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                                        gdk_pixbuf_get_rowstride(pixbuf), gdk_pixbuf_get_has_alpha(pixbuf),
                                        gdk_pixbuf_read_pixels(pixbuf));
}

}  // namespace

// The decoded file and its copy at the control's size: one full-size copy only.
struct QVImageControl::Images {
    ui::kit::Bitmap source;
    ui::kit::Bitmap scaled;
};

QVImageControl::QVImageControl() : Control("QVImageControl"), images_(std::make_unique<Images>()) {}

QVImageControl::~QVImageControl() = default;

QVImageControl::Band QVImageControl::bandFor(int sourceWidth, int sourceHeight, int width, int height) {
    if (width <= 0)
        return {0, sourceHeight};
    // Keeps the control's aspect ratio: rows = height × sourceWidth / width, capped at the source
    // height and centred. For example, a 400 × 300 source in a 200 × 100 control gives 200 rows
    // from row 50. Using long long keeps the product from overflowing int.
    long long rows = static_cast<long long>(height) * sourceWidth / width;
    if (rows > sourceHeight)
        rows = sourceHeight;
    int band = static_cast<int>(rows);
    return {(sourceHeight - band) / 2, band};
}

bool QVImageControl::hasSourceImage() const {
    return !images_->source.isNull();
}
bool QVImageControl::hasScaledImage() const {
    return !images_->scaled.isNull();
}

void QVImageControl::_setBkImage(const std::string& path) {
    // A fresh holder drops both the old source and its scaled copy. A failed or non-image-mode
    // load therefore leaves nothing of the previous image to draw.
    images_ = std::make_unique<Images>();
    if (!imageMode_) {
        setBkImage(path);
        return;
    }
    PixbufPtr source = loadImageFile(path);
    if (!source) {
        LOGP("Ximage load png error!  %s", path.c_str());
        imageMode_ = false;
        invalidate();
        return;
    }
    images_->source = toBitmap(source.get());
    invalidate();
}

void QVImageControl::event(const ui::kit::Event& e) {
    bool press = e.type == ui::kit::EventType::ButtonDown || e.type == ui::kit::EventType::DoubleClick;
    if (press && e.button == ui::kit::MouseButton::Left && isEnabled())
        notify("click");
}

void QVImageControl::paintBkImage(ui::kit::Painter& painter) {
    if (images_->source.isNull() || !imageMode_) {
        Control::paintBkImage(painter);
        return;
    }
    int w = rect_.width();
    int h = rect_.height();
    const ui::kit::Bitmap& source = images_->source;
    int sourceWidth = source.width();
    int sourceHeight = source.height();
    if (w <= 0 || h <= 0)
        return;
    // When the source already matches the control size, it is drawn as it is and no copy is built.
    if (sourceWidth == w && sourceHeight == h) {
        painter.drawBitmap(source, rect_, false);
        return;
    }
    // The copy is built on the first paint after a load and reused by every paint after that.
    if (images_->scaled.isNull()) {
        Band band = bandFor(sourceWidth, sourceHeight, w, h);
        if (band.rows <= 0)
            return;
        // Above the resample limit the painter stretches the source instead. No copy is kept, so
        // this check repeats on each paint.
        if (w > kMaxScaledSide || h > kMaxScaledSide) {
            LOGP("control %d x %d too large to resample; drawing the source stretched", w, h);
            painter.drawBitmap(source, rect_, true);
            return;
        }
        images_->scaled = source.resampledBand(band.top, band.rows, w, h);
        if (images_->scaled.isNull())
            return;
    }
    painter.drawBitmap(images_->scaled, rect_, true);
}

void registerQVImageControlFactory() {
    ui::kit::registerControlFactory([](std::string_view className) -> std::unique_ptr<ui::kit::Control> {
        if (className == "QVImageControl")
            return std::make_unique<QVImageControl>();
        return nullptr;
    });
}
