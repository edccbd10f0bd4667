// skin-render: paints every window layout of a skin folder to PNG files at the scale factors 1.0, 1.5
// and 2.0, so that each window can be looked at without a display.
//   skin-render <skin folder> <output folder>
// Output: <output>/<layout path with '/' as '_'>@<factor>.png; a layout that fails is reported and the
// exit code is 1.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ui/image/qv_image_control.h"
#include "ui/kit/file_bytes.h"
#include "ui/kit/image_store.h"
#include "ui/kit/layout_error.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/skin_context.h"
#include "ui/kit/window.h"

namespace fs = std::filesystem;
using namespace ui::kit;

namespace {

// Routes every skin file read to the folder on disk: a name with backslashes, such as img\bg.png,
// becomes img/bg.png under the folder. Texts come back unchanged, so "@key" texts are drawn as
// written.
void installFolderHooks(const fs::path& folder) {
    SkinHooks hooks;
    hooks.readFile = [folder](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return readFileBytes((folder / relative).string());
    };
    hooks.resolveText = [](const std::string& text) { return text; };
    hooks.colorAt = [](int index) -> std::uint32_t {
        static const std::uint32_t table[] = {0xFF1F1F29, 0xFF20203A, 0xFF21212E, 0xFF36363D,
                                              0xFF28282E, 0xFF36363D, 0xFF3A3A3E};
        // Indexes 0 to 6 read the table; any other index gives 0.
        return index >= 0 && index < 7 ? table[index] : 0;
    };
    setSkinHooks(std::move(hooks));
}

void setScale(float factor) {
    // Worked through: factor 1.0 gives offset 0, 1.5 gives 3 and 2.0 gives 6, and the default font
    // size becomes 12, 18 or 24.
    int offset = factor >= 2.0f ? 6 : factor > 1.0f ? 3 : 0;
    setDpiScale(factor, offset);
    const std::string face = "Microsoft YaHei UI";
    setDefaultFont({face, static_cast<int>(12 * factor)});
    // The shared table gets the same fixed sizes at every factor: ids 0 to 6 get 12 to 24 in steps
    // of 2, and ids 7 to 12 get 28 to 48 in steps of 4.
    for (int id = 0; id <= 12; ++id)
        registerSharedFont(id, {face, id <= 6 ? 12 + 2 * id : 28 + 4 * (id - 7)});
    clearSkinImages();
}

// Reads at most the first 4096 bytes, and a shorter file is cut to what was read. A file counts as
// a window layout when that head holds "<Window".
bool isWindowLayout(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return head.find("<Window") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <skin folder> <output folder>\n", argv[0]);
        return 2;
    }
    fs::path skin = argv[1];
    fs::path out = argv[2];
    std::error_code ec;
    // Failures land in ec instead of throwing. A skin folder that cannot be walked leaves the list
    // empty, and the run reports 0 layouts.
    fs::create_directories(out, ec);
    installFolderHooks(skin);
    registerQVImageControlFactory();
    std::vector<std::string> layouts;
    for (const auto& entry : fs::recursive_directory_iterator(skin, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml" && isWindowLayout(entry.path())) {
            layouts.push_back(fs::relative(entry.path(), skin).generic_string());
        }
    }
    // Sorting makes the output order independent of the directory iteration order.
    std::sort(layouts.begin(), layouts.end());
    int failures = 0;
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        // The scale is set before any window is built at that factor, so every layout at one
        // factor shares the same font setup.
        setScale(factor);
        for (const auto& layout : layouts) {
            Window window;
            // A layout that fails to load or render counts once per factor, so one broken layout
            // can add up to 3 failures.
            if (auto error = window.loadLayout(layout)) {
                std::fprintf(stderr, "%s\n", describeLayoutError(*error).c_str());
                ++failures;
                continue;
            }
            std::string name = layout;
            std::replace(name.begin(), name.end(), '/', '_');
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "@%.1f.png", factor);
            fs::path target = out / (name.substr(0, name.size() - 4) + suffix);
            if (!renderWindowToPng(window, target.string())) {
                ++failures;
                continue;
            }
            std::printf("%s\n", target.c_str());
        }
    }
    std::printf("%zu layouts, %d failures\n", layouts.size(), failures);
    // Exits with 0 only when every layout rendered at all three factors; a wrong argument count
    // already returned 2.
    return failures == 0 ? 0 : 1;
}
