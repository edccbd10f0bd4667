/*
 * Holds the skin hooks, fonts and DPI state in a single function-local static that every accessor
 * here reads, created on first use. Reads fall back when no hook is installed: text passes through
 * unchanged, bytes are nullopt and colours are 0.
 */
#include "ui/kit/skin_context.h"

#include <map>

#include "ui/kit/skin_state.h"

namespace ui::kit {
namespace {

struct SkinContext {
    SkinHooks hooks;
    FontSpec defaultFont{"Microsoft YaHei UI", 12};
    std::map<int, FontSpec> sharedFonts;
    float scale = 1.0f;
    int fontOffset = 0;
};

SkinContext& context() {
    static SkinContext instance;
    return instance;
}

}  // namespace

void setSkinHooks(SkinHooks hooks) {
    context().hooks = std::move(hooks);
}
const SkinHooks& skinHooks() {
    return context().hooks;
}

void setDefaultFont(const FontSpec& font) {
    context().defaultFont = font;
}
void registerSharedFont(int id, const FontSpec& font) {
    // Registering an id a second time replaces the earlier font.
    context().sharedFonts[id] = font;
}

void setDpiScale(float scale, int fontOffset) {
    // A scale of zero or less is stored as 1, so scaled values never collapse or flip sign.
    context().scale = scale > 0.0f ? scale : 1.0f;
    context().fontOffset = fontOffset;
}
float dpiScale() {
    return context().scale;
}
int fontOffset() {
    return context().fontOffset;
}

const FontSpec& defaultFont() {
    return context().defaultFont;
}

const FontSpec* sharedFont(int id) {
    auto found = context().sharedFonts.find(id);
    return found == context().sharedFonts.end() ? nullptr : &found->second;
}

int scaled(int value) {
    // Truncated toward zero: at scale 1.5, 7 becomes 10 and -7 becomes -10.
    return static_cast<int>(static_cast<float>(value) * context().scale);
}

Rect scaledRect(const Rect& r) {
    return {scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom)};
}

std::string resolveSkinText(const std::string& text) {
    const auto& resolve = context().hooks.resolveText;
    // Only texts of at least two characters that start with '@' go to the resolver; a lone "@" is
    // shown as it is.
    if (!resolve || text.size() < 2 || text[0] != '@')
        return text;
    return resolve(text);
}

std::optional<std::vector<std::uint8_t>> readSkinBytes(const std::string& name) {
    const auto& read = context().hooks.readFile;
    if (!read)
        return std::nullopt;
    return read(name);
}

Color colorAtIndex(int index) {
    const auto& colorAt = context().hooks.colorAt;
    return colorAt ? colorAt(index) : 0;
}

}  // namespace ui::kit
