#pragma once
// Every message box of the program, one function each, with its texts and buttons; the caller hands in
// what the buttons do. Each returns the box, or null when the same box is already open.

#include <functional>
#include <string>

#include "ui/boxes/message_box_window.h"

namespace msg {

// The owner's dimming while an install-path box is open: shown before the box, hidden on every way out.
struct Overlay {
    std::function<void()> show;
    std::function<void()> hide;
};

using Action = std::function<void()>;

// Install with a folder that cannot be used.
MessageBoxWindow* showUnusablePathBox(ui::kit::Window* owner, const Overlay& overlay);
// Install without the licence option; `install` runs on "同意并继续".
MessageBoxWindow* showLicenceReminderBox(ui::kit::Window* owner, const Overlay& overlay,
                                         const std::string& licenceUrl, Action install);
// The folder check refused the folder.
MessageBoxWindow* showPathErrorBox(ui::kit::Window* owner, const Overlay& overlay);
// Less than 4 GiB free; `cloudLink` runs on the link to the cloud version.
MessageBoxWindow* showLowSpaceBox(ui::kit::Window* owner, const Overlay& overlay, Action cloudLink);

// A system folder was chosen.
MessageBoxWindow* showSystemFolderBox(ui::kit::Window* owner);
// Suggests the solid-state drive `bestDrive` over `newDrive`: each named as a Linux user sees it (its mount
// point or label), never as a drive letter.
MessageBoxWindow* showSsdSuggestionBox(ui::kit::Window* owner, const std::string& newDrive,
                                       const std::string& bestDrive, Action accept, Action decline);
// Suggests `targetDrive`, which has more room.
MessageBoxWindow* showSpaceSuggestionBox(ui::kit::Window* owner, const std::string& targetDrive,
                                         Action accept, Action decline);
// Browsing away from an existing installation; `browse` opens the folder chooser.
MessageBoxWindow* showChangeInstalledPathBox(ui::kit::Window* owner, Action browse);
// Close while installing on a slow disk; `quit` ends the run, reporting the time-out.
MessageBoxWindow* showQuitSlowDiskBox(ui::kit::Window* owner, Action quit);
// Close while installing.
MessageBoxWindow* showInstallingBox(ui::kit::Window* owner);
// The installer found its data damaged: opens `packageUrl` in the browser, then `closeWindow` (which ends
// the run).
MessageBoxWindow* showInstallerDataErrorBox(ui::kit::Window* owner, const std::string& packageUrl,
                                            Action closeWindow);
// The installer is slow; `quit` ends the run, reporting the time-out.
MessageBoxWindow* showSlowInstallerBox(ui::kit::Window* owner, Action quit);
// The player is running: `cancelInstall` (also the close button) or `closePlayer`.
MessageBoxWindow* showPlayerRunningBox(ui::kit::Window* owner, Action cancelInstall, Action closePlayer);
// The network check failed: quit (also the close button) or `retry`.
MessageBoxWindow* showNetworkFailureBox(ui::kit::Window* owner, Action retry);
// Virtualisation is off for Mirelo 9: offer Mirelo 5.
MessageBoxWindow* showVirtualisationOffBox(ui::kit::Window* owner, Action downloadMirelo5,
                                           Action continueMirelo9, Action closeAction);

// The unsupported-system and installer-error boxes of the controller.
MessageBoxWindow* showOldSystemBox(ui::kit::Window* owner, Action confirm);
MessageBoxWindow* show32BitSystemBox(ui::kit::Window* owner, Action switchTo32Bit, Action exit);
MessageBoxWindow* showInstallerErrorBox(ui::kit::Window* owner, Action openHelp);

}  // namespace msg
