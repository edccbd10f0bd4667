/*
 * Builds a throwaway skin for one test. The constructor installs kit skin hooks that read files
 * out of the temporary folder, and the destructor replaces them with empty ones. write and
 * writePng put layouts and images into that folder. setScale changes the kit's DPI state and drops
 * decoded skin images so later lookups decode again. Construction and destruction both reset the
 * scale to 1.0, so no test sees another's scale or cached images. The hooks are global kit state,
 * so the first live SkinFolder to be destroyed clears the hooks of any other.
 */
#include "tests/kit/skin_folder.h"

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/kit/image_store.h"
#include "ui/kit/skin_context.h"

namespace kit_test {

SkinFolder::SkinFolder() {
    // The lambda captures a copy of the folder path, not this.
    std::string root = path_;
    ui::kit::SkinHooks hooks;
    hooks.readFile = [root](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        std::string relative = name;
        // Backslash separators become slashes: "img\\a.png" is read from root/img/a.png.
        for (char& c : relative)
            c = c == '\\' ? '/' : c;
        std::ifstream in(root + "/" + relative, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // An empty file counts as missing, just like one that cannot be opened.
        if (bytes.empty())
            return std::nullopt;
        return bytes;
    };
    // "@close_tip" resolves to a fixed text; any other text comes back unchanged.
    hooks.resolveText = [](const std::string& text) {
        return text == "@close_tip" ? std::string("关闭") : text;
    };
    // Index 3 gets a fixed colour; every other index gets 0.
    hooks.colorAt = [](int index) -> std::uint32_t { return index == 3 ? 0xFF36363D : 0; };
    ui::kit::setSkinHooks(std::move(hooks));
    // Also clears any images decoded before this skin was installed.
    setScale(1.0f, 0);
}

SkinFolder::~SkinFolder() {
    ui::kit::setSkinHooks({});
    setScale(1.0f, 0);
}

void SkinFolder::write(const std::string& name, const std::string& text) {
    std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void SkinFolder::writePng(const std::string& name, int width, int height,
                          const std::function<std::uint32_t(int, int)>& colorAt) {
    std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Rows are addressed through the stride, which cairo may pad past width * 4 bytes.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = colorAt(x, y);
            std::uint32_t a = c >> 24;
            // Cairo ARGB32 stores premultiplied colour, with rounding: for 0x80FF0000, a = 128 and
            // red (255 * 128 + 127) / 255 = 128, so the pixel is 0x80800000.
            auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre((c >> 16) & 0xFF) << 16) | (pre((c >> 8) & 0xFF) << 8) | pre(c & 0xFF);
        }
    }
    // Required after writing the pixels directly and before cairo reads the surface for the PNG.
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
}

void SkinFolder::setScale(float factor, int fontOffset) {
    ui::kit::setDpiScale(factor, fontOffset);
    ui::kit::clearSkinImages();
}

}  // namespace kit_test
