#pragma once
// Starting the installed player as the signed-in user, and finding and ending its processes.

#include <string>

namespace install {

// The player programs' image names.
inline constexpr char kPlayerImage[] = "vurezeda";
inline constexpr char kMultiPlayerImage[] = "qvmultiplayer";
inline constexpr char kMultiPlayerExImage[] = "qvmultiplayerex";
inline constexpr char kBugReportImage[] = "bugreport";

// The longest command line (quoted path, blank, arguments) an un-elevated start accepts.
inline constexpr size_t kMaxUnelevatedCommandLine = 1022;

// Starts `path` with `arguments` (one argument; none when empty) as this program runs. 0 on success; -1
// (errno set) when the command line is too long or the start failed.
int runUnelevated(const std::string& path, const std::string& arguments);

// Starts the player in `installFolder` with `arguments`: un-elevated first, then as this program is.
// `modernSystem` is the reported version 6.2-or-later test.
void startPlayer(const std::string& installFolder, const std::string& arguments, bool modernSystem);
// Starts the player in `installFolder` with `arguments` as this program is, its window not shown.
void startPlayerHidden(const std::string& installFolder, const std::string& arguments);

// Ends the player and its extended multi-instance tool (with their descendants), when running.
void killMainExe();
// Ends the player, both multi-instance tools and the crash reporter, when running.
void killPlayerProcesses();

// Takes the process list; true when the player or the extended multi-instance tool runs.
bool playerRunning();

}  // namespace install
