#pragma once
// What the kit needs from the skin: where files and texts come from, the colour table, fonts and the DPI
// state. The skin resources install these once at start, before any window is built.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui::kit {

struct SkinHooks {
    // Bytes of a skin file by relative name ("common9\\btn.png" or "common9/btn.png"); nullopt when missing.
    std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)> readFile;
    // A control text or tool-tip as shown: "@key" resolved through the shared text table.
    std::function<std::string(const std::string& text)> resolveText;
    // ARGB colour of the colour table at a position; 0 outside the table.
    std::function<std::uint32_t(int index)> colorAt;
    // When set, layouts are checked as they load: every unknown class or attribute and every image that
    // cannot be read is told here with "file:line:column" (tools that judge a skin; the program only logs).
    std::function<void(const std::string& where, const std::string& problem)> reportProblem;
};

void setSkinHooks(SkinHooks hooks);
const SkinHooks& skinHooks();

struct FontSpec {
    std::string face;
    int pixelSize = 12;
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

// Fonts shared by every window; a layout's own font of the same id wins within its window.
void setDefaultFont(const FontSpec& font);
void registerSharedFont(int id, const FontSpec& font);

// DPI state, set once at start: sizes and positions times `scale`, font id n drawn as n + fontOffset.
void setDpiScale(float scale, int fontOffset);
float dpiScale();
int fontOffset();

}  // namespace ui::kit
