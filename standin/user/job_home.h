#pragma once
// What a main job puts into its private home and folder: the configuration document, the desktop's web
// handler, the game icon, and the drives the program is shown.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace standin {

// Every edition's entry names its own package under `base`, so that a run shows which edition it ended on.
std::string configurationDocument(const std::string& base);

// The desktop's default web handler in the private home: it records what it is asked to open.
void installUrlRecorder(const std::filesystem::path& home);

// Runs `work` in a child that is the user, so that links the user planted in their home cannot turn
// root's writes onto other files.
bool asUser(uid_t uid, gid_t gid, const std::function<void()>& work);

// A game icon: a filled square, enough for the launcher's picture.
bool writeIcon(const std::filesystem::path& file);

// Every "@BASE@" in `text` replaced by `base`.
std::string withBase(std::string text, const std::string& base);

// The drives the program sees: one disk, mounted at `folder`, that holds the private home, so that the run
// installs there whatever disks the machine has, and the small disk when there is one. Written as a mount
// table and /sys under `folder`/drives.
void pinDrives(const std::filesystem::path& folder, const std::string& smallDisk);

// HOME and the desktop's base folders ("NAME=value") of a session whose home is `home`; its runtime folder
// is `home`/runtime.
std::vector<std::string> sessionFolders(const std::filesystem::path& home);

// Sets `variable` ("NAME=value") in `variables`, in place of any earlier value.
void putVariable(std::vector<std::string>& variables, const std::string& variable);

// A copy of the display's cookie, for the user to read.
inline constexpr const char* kCookieFile = ".Xauthority-mirelo-job";

// What the job puts into a home, relative to it; given to the home's user when the job is root.
inline constexpr const char* kHomeEntries[] = {"runtime",
                                               "Desktop",
                                               "bin",
                                               "bin/open-url",
                                               ".local",
                                               ".local/share",
                                               ".local/share/applications",
                                               ".local/share/applications/open-url.desktop",
                                               ".config",
                                               ".config/mimeapps.list",
                                               kCookieFile};

}  // namespace standin
