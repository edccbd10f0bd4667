#pragma once
// Start-up of the skin: fills the process's resources from the program folder and the built-in archive,
// then hands files, texts and colours to the UI kit. Runs once on the main thread before any window.

#include <future>
#include <string>

#include "ui/resources/display_scale.h"
#include "ui/resources/skin_archive_reader.h"

namespace ui::resources {

void initSkinResources();
// The built-in archive unpacked on a worker thread from the first moments of the process, so that the
// unpacking (and then fontconfig's loading) overlaps the toolkit's and the run's start-up instead of
// delaying the first frame; the table is handed over to `initSkinResources` as a value.
std::future<SkinFileTable> unpackSkinArchiveAhead();
void initSkinResources(std::future<SkinFileTable> unpacking);
// The same start-up for tools that judge a skin: the files come from `skinFolder` alone (ending with
// "/"), or from the built-in archive alone when it is "".
void initSkinResourcesFrom(const std::string& skinFolder);

// The default font (12 pixels, times the DPI factor) and the shared fonts 0-12, all regular, in the face
// the system version asks for; run by the main window before it loads the language bundle.
void registerSkinFonts();

// Hands the decided scale to the UI kit (nothing to do at 1.0).
void applyDisplayScale(const DisplayScale& scale);

}  // namespace ui::resources
