/*
 * Runs the skin start-up. The archive is unpacked either on demand or ahead of time on a worker,
 * SkinResources is filled from the program folder, and then hooks route the kit's file, text and
 * colour reads to it and the font aliases are installed. registerSkinFonts and applyDisplayScale
 * set the kit's fonts and DPI scale separately.
 */
#include "ui/resources/skin_startup.h"

#include "base/tasks/async_or_deferred.h"
#include "skin/skin_archive_blob.h"
#include "ui/kit/skin_context.h"
#include "ui/resources/skin_fonts.h"
#include "ui/resources/skin_resources.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

namespace ui::resources {
namespace {

// Covers ids 0 to 12, the range that sharedFontPixelSize handles.
constexpr int kSharedFontCount = 13;

// Files, texts and colours handed to the kit, and the font names the layouts use made available.
void installSkinHooks() {
    // The hooks call skinResources() each time they are used, so they always see the single
    // instance. reportProblem is left null here, and a caller may replace it.
    ui::kit::setSkinHooks({
        .readFile = [](const std::string& name) { return readSkinFile(name); },
        .resolveText = [](const std::string& text) { return skinResources().resolveText(text); },
        .colorAt = [](int index) { return skinResources().colors().colorAt(index); },
        .reportProblem = nullptr,
    });
    installFontAliases();
}

SkinFileTable unpackEmbeddedArchive() {
    return extractSkinArchive(skin::embeddedSkinArchive());
}

}  // namespace

void initSkinResources() {
    // With a deferred future, the unpacking runs on this thread inside get(), during init.
    initSkinResources(std::async(std::launch::deferred, unpackEmbeddedArchive));
}

std::future<SkinFileTable> unpackSkinArchiveAhead() {
    return asyncOrDeferred([] {
        SkinFileTable table = unpackEmbeddedArchive();
        // Loaded here, fontconfig's start-up is no longer the main thread's when it installs the aliases.
        loadFontConfiguration();
        return table;
    });
}

void initSkinResources(std::future<SkinFileTable> unpacking) {
    const std::string programFolder = utility::ufile::getExeDir();
    skinResources().init(programFolder, findSkinFolder(programFolder), skin::embeddedSkinArchive().size(),
                         unpacking.get());
    installSkinHooks();
}

void initSkinResourcesFrom(const std::string& skinFolder) {
    if (skinFolder.empty()) {
        skinResources().init(utility::ufile::getExeDir(), "", skin::embeddedSkinArchive());
    } else {
        // An empty span gives an empty table, so every read comes from the folder alone.
        skinResources().init(utility::ufile::getExeDir(), skinFolder, {});
    }
    installSkinHooks();
}

void registerSkinFonts() {
    const std::string face = skinFontFace(utility::usystem::isVersion62OrLater());
    ui::kit::FontSpec defaultFont;
    defaultFont.face = face;
    // The cast truncates toward zero, so a factor of 1.5 gives 18 pixels. The shared fonts below
    // are not scaled.
    defaultFont.pixelSize = static_cast<int>(12 * ui::kit::dpiScale());
    ui::kit::setDefaultFont(defaultFont);
    for (int id = 0; id < kSharedFontCount; ++id) {
        ui::kit::FontSpec font;
        font.face = face;
        font.pixelSize = sharedFontPixelSize(id);
        ui::kit::registerSharedFont(id, font);
    }
}

void applyDisplayScale(const DisplayScale& scale) {
    if (scale.scaling()) {
        ui::kit::setDpiScale(scale.factor, scale.fontOffset);
    }
}

}  // namespace ui::resources
