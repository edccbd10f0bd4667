/*
 * Keeps one process-wide map of decoded skin images, keyed by file name and scaling flag.
 * loadSkinImage decodes on a miss and caches the result even when it is null.
 * decodeSkinImagesAhead reads the bytes it needs on the calling thread, then decodes them on
 * worker tasks, with alternate entries going to a second task. adoptSkinImages moves the non-null
 * results into the map. The shown code takes no lock around the map.
 */
#include "ui/kit/image_store.h"

#include <algorithm>
#include <functional>
#include <set>

#include "base/log/log.h"
#include "base/tasks/async_or_deferred.h"
#include "ui/kit/file_bytes.h"
#include "ui/kit/skin_state.h"

namespace ui::kit {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ReadBytes = std::function<std::optional<Bytes>(const std::string&)>;

// A function-local static, so it is built on first use. std::map nodes do not move on insertion,
// so references that loadSkinImage returns stay valid until clearSkinImages runs.
DecodedSkinImages& cache() {
    static DecodedSkinImages images;
    return images;
}

// Keeps scaled and unscaled decodes of one file apart: "bg.png" becomes "s:bg.png" or "u:bg.png".
// The raw name is used, so "a\b.png" and "a/b.png" get separate entries.
std::string cacheKey(const std::string& file, bool dpiScaled) {
    return (dpiScaled ? "s:" : "u:") + file;
}

std::string skinName(const std::string& file) {
    std::string name = file;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// `file` relative to the skin, its bytes through `read`, at the DPI `factor`.
SkinImage decodeSkinFile(const std::string& file, bool dpiScaled, float factor, const ReadBytes& read) {
    // Unscaled images, or a factor of 1 or less, are decoded as is with coordinateScale 1.
    // Otherwise coordinateScale is the factor. At factor 2 an "enlarge200/" copy is decoded at
    // 1.0, and at 1.5 it is decoded at 0.75. Without that copy, the plain bytes are resampled by
    // the factor.
    const std::string name = skinName(file);
    if (!dpiScaled || factor <= 1.0f) {
        auto bytes = read(name);
        return {bytes ? Bitmap::decode(*bytes) : Bitmap(), 1.0f};
    }
    if (auto large = read("enlarge200/" + name)) {
        // This is an exact float compare: any factor above 1 other than 1.5f, such as 1.25, uses
        // the copy at scale 1.0.
        double scale = factor == 1.5f ? 0.75 : 1.0;
        return {Bitmap::decode(*large, scale), factor};
    }
    auto bytes = read(name);
    return {bytes ? Bitmap::decode(*bytes, factor) : Bitmap(), factor};
}

SkinImage decodeSkinImage(const std::string& file, bool dpiScaled) {
    // Precondition: file is not empty, because front() is called on it. Absolute paths ignore
    // dpiScaled and are read from disk at scale 1.
    if (file.front() == '/') {
        auto bytes = readFileBytes(file);
        return {bytes ? Bitmap::decode(*bytes) : Bitmap(), 1.0f};
    }
    return decodeSkinFile(file, dpiScaled, dpiScale(), readSkinBytes);
}

}  // namespace

const SkinImage& loadSkinImage(const std::string& file, bool dpiScaled) {
    static const SkinImage none;
    if (file.empty())
        return none;
    std::string key = cacheKey(file, dpiScaled);
    auto found = cache().find(key);
    if (found != cache().end())
        return found->second;
    // A null result is cached too, so a missing file is decoded and logged once per key rather
    // than on every paint.
    SkinImage image = decodeSkinImage(file, dpiScaled);
    if (image.bitmap.isNull())
        LOGP("image not loaded: %s", file.c_str());
    return cache().emplace(key, std::move(image)).first->second;
}

std::future<DecodedSkinImages> decodeSkinImagesAhead(const std::vector<ImageSpec>& images) {
    struct Wanted {
        std::string file;
        bool dpiScaled;
    };
    std::vector<Wanted> wanted;
    // Every name the decoding may ask for, read here: the skin's files belong to this thread.
    std::map<std::string, std::optional<Bytes>> files;
    const float factor = dpiScale();
    // A paint may draw one image several times (the main window draws its background twice).
    std::set<std::string> keys;
    for (const ImageSpec& image : images) {
        const std::string key = cacheKey(image.file, image.dpiScaled);
        // Skips empty names, absolute paths, keys already cached and keys repeated within this
        // call.
        if (image.file.empty() || image.file.front() == '/' || cache().count(key) || !keys.insert(key).second)
            continue;
        wanted.push_back({image.file, image.dpiScaled});
        const std::string name = skinName(image.file);
        if (!files.count(name))
            files.emplace(name, readSkinBytes(name));
        // These are exactly the names decodeSkinFile asks for under these conditions. Any name
        // missing here would make files.at throw in the worker.
        if (image.dpiScaled && factor > 1.0f && !files.count("enlarge200/" + name))
            files.emplace("enlarge200/" + name, readSkinBytes("enlarge200/" + name));
    }
    // With nothing to decode, the future is already ready, holding an empty map, and no task
    // starts.
    if (wanted.empty()) {
        std::promise<DecodedSkinImages> nothing;
        nothing.set_value({});
        return nothing.get_future();
    }
    return asyncOrDeferred([wanted = std::move(wanted), files = std::move(files), factor] {
        // Returns a copy of the stored optional, and an unread name comes back as nullopt.
        const ReadBytes read = [&files](const std::string& name) { return files.at(name); };
        // Every other image on a second worker: the first paint waits for these, and the window
        // thread has little else to do by then.
        const auto decodeEvery = [&](size_t first) {
            DecodedSkinImages decoded;
            // With five wanted images, this call decodes 0, 2 and 4 while the second task decodes
            // 1 and 3.
            for (size_t i = first; i < wanted.size(); i += 2)
                decoded.emplace(cacheKey(wanted[i].file, wanted[i].dpiScaled),
                                decodeSkinFile(wanted[i].file, wanted[i].dpiScaled, factor, read));
            return decoded;
        };
        // odd holds decodeEvery by reference, so odd.get() has to run before this lambda returns.
        std::future<DecodedSkinImages> odd = asyncOrDeferred([&decodeEvery] { return decodeEvery(1); });
        DecodedSkinImages decoded = decodeEvery(0);
        // The keys are unique because wanted was deduplicated, so merge moves every entry.
        decoded.merge(odd.get());
        return decoded;
    });
}

// Null bitmaps are left out so that loadSkinImage retries and logs them. emplace keeps any entry
// that was cached in the meantime.
void adoptSkinImages(DecodedSkinImages images) {
    for (auto& [key, image] : images) {
        if (!image.bitmap.isNull())
            cache().emplace(key, std::move(image));
    }
}

void clearSkinImages() {
    cache().clear();
}

}  // namespace ui::kit
