#include "ui/kit/image_store.h"

#include <algorithm>
#include <map>

#include "base/log/log.h"
#include "ui/kit/file_bytes.h"
#include "ui/kit/skin_state.h"

namespace ui::kit {
namespace {

std::map<std::string, SkinImage>& cache() {
    static std::map<std::string, SkinImage> images;
    return images;
}

SkinImage decodeSkinImage(const std::string& file, bool dpiScaled) {
    if (file.front() == '/') {
        auto bytes = readFileBytes(file);
        return {bytes ? Bitmap::decode(*bytes) : Bitmap(), 1.0f};
    }
    std::string name = file;
    std::replace(name.begin(), name.end(), '\\', '/');
    float factor = dpiScale();
    if (!dpiScaled || factor <= 1.0f) {
        auto bytes = readSkinBytes(name);
        return {bytes ? Bitmap::decode(*bytes) : Bitmap(), 1.0f};
    }
    if (auto large = readSkinBytes("enlarge200/" + name)) {
        double scale = factor == 1.5f ? 0.75 : 1.0;
        return {Bitmap::decode(*large, scale), factor};
    }
    auto bytes = readSkinBytes(name);
    return {bytes ? Bitmap::decode(*bytes, factor) : Bitmap(), factor};
}

}  // namespace

const SkinImage& loadSkinImage(const std::string& file, bool dpiScaled) {
    static const SkinImage none;
    if (file.empty())
        return none;
    std::string key = (dpiScaled ? "s:" : "u:") + file;
    auto found = cache().find(key);
    if (found != cache().end())
        return found->second;
    SkinImage image = decodeSkinImage(file, dpiScaled);
    if (image.bitmap.isNull())
        LOGP("image not loaded: %s", file.c_str());
    return cache().emplace(key, std::move(image)).first->second;
}

void clearSkinImages() {
    cache().clear();
}

}  // namespace ui::kit
