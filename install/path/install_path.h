#pragma once
// The install-folder rules: which drive to propose, what a usable folder looks like, how much room it has.
// A "drive" is the mounted file system a path lies on; "/" is the separator and a folder ends with "/".

#include <string>
#include <vector>

#include "install/path/drive_probe.h"

namespace install {

// An SSD with more free MiB than this beats every hard disk; its score is multiplied by kSsdWeight.
inline constexpr double kSsdPreferenceMB = 17408;
inline constexpr double kSsdWeight = 1000;
// Below it, a newly chosen folder draws the suggestion of a drive with more room.
inline constexpr double kLowSpaceMB = 17408;
// Below it, installation is refused.
inline constexpr double kMinimumFreeMB = 4096;

// "\" becomes "/", runs of "/" become one, trailing "/" go; the leading "/" of an absolute path stays.
std::string normalizePath(const std::string& path);

// An absolute folder below "/" on a drive with readable, non-zero free space; no : * ? " < > | or control
// characters, and no component (but the last) made only of blanks.
bool isValidPath(const IDriveProbe& probe, const std::string& path);

// "\" becomes "/", runs of "/" one, surrounding blanks go, and a non-empty result ends with "/".
void tidyPath(std::string& path);

// The drive holding `path`: the deepest mount point above it. False when none does.
bool driveOf(const IDriveProbe& probe, const std::string& path, Drive& drive);

// Free MiB on the drive of `path` whatever its file system; 0 when unreadable.
double getFreeSpaceMB(const IDriveProbe& probe, const std::string& path);
// The same, but 0 on a file system the player cannot live on (only ext2/3/4, xfs, btrfs, f2fs and zfs count;
// a drive whose type is unknown counts).
double getUsableFreeSpaceMB(const IDriveProbe& probe, const std::string& path);
// Usable free MiB; an SSD with more than kSsdPreferenceMB counts kSsdWeight times. `isSSD` is set only for
// a drive that counts.
double getDriveScore(const IDriveProbe& probe, const Drive& drive, bool& isSSD);

// Local disk-backed drives that are not hot-pluggable and have a root, in mount-table order.
std::vector<Drive> listInstallDrives(const IDriveProbe& probe);
// The root of the first drive with the highest score and its SSD flag; empty when no drive qualifies.
std::string getMaxFreeSpaceDrive(const IDriveProbe& probe, bool& isSSD);

// Where `path` leads: the longest part that exists with every link and ".." in it resolved, then the
// names that do not exist yet (".." among them taken away). Absolute, without a trailing "/".
std::string resolvedPath(const std::string& path);

// True for the system's own folders (/usr, /bin, /sbin, /lib*, /etc, /boot, /opt, /proc, /sys, /dev) and
// everything below them, as typed or as resolved.
bool isSystemFolder(const std::string& path);

// The drive root `path` names, if any ("/", a mount point, or a drive's root folder).
bool isDriveRoot(const IDriveProbe& probe, const std::string& path);

}  // namespace install
