/*
 * Path and drive rules for choosing an install folder. They cover text tidying (backslashes to
 * slashes, repeated slashes merged, spaces trimmed), the test of a typed folder, the system-folder
 * and drive-root tests, and the choice of the drive with the most weighted free space. Every drive
 * question goes through IDriveProbe. A path belongs to the drive whose mount point holds it most
 * deeply, and its free space is that drive's, in MiB.
 */
#include "install/path/install_path.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace install {
namespace {

constexpr double kBytesPerMiB = 1024.0 * 1024.0;

// Only spaces are trimmed, not tabs or newlines.
std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Example: "a\b//c/" gives "a/b/c/"; a trailing slash stays.
std::string withSlashes(const std::string& path) {
    std::string out;
    for (char c : path) {
        const char s = c == '\\' ? '/' : c;
        if (s == '/' && !out.empty() && out.back() == '/')
            continue;
        out += s;
    }
    return out;
}

bool isCountedFileSystem(const std::string& type) {
    static constexpr std::array<std::string_view, 7> kCounted = {"ext2",  "ext3", "ext4", "xfs",
                                                                 "btrfs", "f2fs", "zfs"};
    // An empty type counts, so a drive with no reported file system type is still scored.
    return type.empty() || std::find(kCounted.begin(), kCounted.end(), type) != kCounted.end();
}

bool beneath(const std::string& path, const std::string& folder) {
    // Matches whole components only: "/home2" is not beneath "/home".
    if (folder == "/")
        return path.rfind('/', 0) == 0;
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

}  // namespace

std::string normalizePath(const std::string& path) {
    std::string out = withSlashes(path);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool isValidPath(const IDriveProbe& probe, const std::string& path) {
    const std::string p = normalizePath(trimBlanks(path));
    // The path must be absolute and at least two characters long, so "/" itself is refused.
    if (p.size() < 2 || p.front() != '/')
        return false;
    if (getFreeSpaceMB(probe, p) <= 0)
        return false;
    for (unsigned char c : p)
        if (c < 0x20 || c == 0x7F ||
            std::string_view(":*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    // Every component but the last must hold more than blanks.
    size_t start = 1;
    // Only components followed by "/" are tested, so the blank middle one in "/a/ /b" fails.
    // normalizePath dropped any trailing slash, so the last component is never examined.
    for (size_t slash = p.find('/', start); slash != std::string::npos; slash = p.find('/', start)) {
        if (trimBlanks(p.substr(start, slash - start)).empty())
            return false;
        start = slash + 1;
    }
    return true;
}

void tidyPath(std::string& path) {
    // Example: " a\b " gives "a/b/", while blank-only text stays empty.
    path = trimBlanks(withSlashes(path));
    if (!path.empty() && path.back() != '/')
        path += '/';
}

bool driveOf(const IDriveProbe& probe, const std::string& path, Drive& drive) {
    const std::string p = normalizePath(path);
    bool found = false;
    for (auto& candidate : probe.drives()) {
        // Because of >=, when two drives share a mount point the one listed later wins.
        if (beneath(p, candidate.mountPoint) &&
            (!found || candidate.mountPoint.size() >= drive.mountPoint.size())) {
            drive = std::move(candidate);
            found = true;
        }
    }
    return found;
}

double getFreeSpaceMB(const IDriveProbe& probe, const std::string& path) {
    Drive drive;
    std::uint64_t bytes = 0;
    // 0 when no drive holds the path or its free space cannot be read.
    if (!driveOf(probe, path, drive) || !probe.freeBytes(drive.mountPoint, bytes))
        return 0;
    return static_cast<double>(bytes) / kBytesPerMiB;
}

double getUsableFreeSpaceMB(const IDriveProbe& probe, const std::string& path) {
    Drive drive;
    // 0 for a file system outside the counted list, even when it has space free.
    if (!driveOf(probe, path, drive) || !isCountedFileSystem(drive.fsType))
        return 0;
    return getFreeSpaceMB(probe, path);
}

double getDriveScore(const IDriveProbe& probe, const Drive& drive, bool& isSSD) {
    if (!isCountedFileSystem(drive.fsType))
        return 0;
    std::uint64_t bytes = 0;
    if (!probe.freeBytes(drive.mountPoint, bytes))
        return 0;
    double score = static_cast<double>(bytes) / kBytesPerMiB;
    isSSD = drive.ssd;
    // Both sides are truncated to whole MiB. A solid-state drive above kSsdPreferenceMB is scaled
    // by kSsdWeight; a smaller one is not.
    if (isSSD && static_cast<long long>(score) > static_cast<long long>(kSsdPreferenceMB))
        score *= kSsdWeight;
    return score;
}

std::vector<Drive> listInstallDrives(const IDriveProbe& probe) {
    std::vector<Drive> drives;
    for (auto& drive : probe.drives())
        if (drive.blockDevice && !drive.hotplug && !drive.root.empty())
            drives.push_back(std::move(drive));
    return drives;
}

std::string getMaxFreeSpaceDrive(const IDriveProbe& probe, bool& isSSD) {
    // Starting at -1 lets a first drive scoring 0 still be taken, and the strict > keeps the
    // earlier drive on a tie. isSSD is written only when a drive is taken, so with no drive it
    // keeps the caller's value and the root is empty.
    double best = -1;
    std::string root;
    for (const auto& drive : listInstallDrives(probe)) {
        bool ssd = false;
        const double score = getDriveScore(probe, drive, ssd);
        if (score > best) {
            best = score;
            root = drive.root;
            isSSD = ssd;
        }
    }
    return root;
}

std::string resolvedPath(const std::string& path) {
    const std::string p = withSlashes(trimBlanks(path));
    std::string base;
    if (p.empty() || p.front() != '/') {
        char* here = ::getcwd(nullptr, 0);
        // Relative text starts from the working directory; a base of "/" is kept as "" so that
        // joining gives "/name".
        base = here && std::string_view(here) != "/" ? here : "";
        std::free(here);
    }
    // Each existing step is resolved with every link in it; once a name does not exist, the rest is
    // only names, and ".." leaves them one by one.
    for (std::size_t start = 0; start <= p.size();) {
        const std::size_t slash = std::min(p.find('/', start), p.size());
        const std::string name = p.substr(start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            const auto last = base.rfind('/');
            // A ".." at the top leaves base empty, which ends as "/".
            base.erase(last == std::string::npos ? 0 : last);
            continue;
        }
        const std::string candidate = base + "/" + name;
        char* real = ::realpath(candidate.c_str(), nullptr);
        // A name that does not exist is appended as typed. Example: with /a a link to /b and /b/c
        // missing, "/a/c/../d" gives /b, then /b/c, then /b, then /b/d, resolved if it exists.
        base = real ? (std::string(real) == "/" ? "" : real) : candidate;
        std::free(real);
    }
    return base.empty() ? "/" : base;
}

bool isSystemFolder(const std::string& path) {
    static constexpr std::array<std::string_view, 9> kFolders = {"/usr", "/bin",  "/sbin", "/etc", "/boot",
                                                                 "/opt", "/proc", "/sys",  "/dev"};
    // The text as typed, and where it leads once its links and ".." are followed.
    for (const std::string& p : {normalizePath(trimBlanks(path)), resolvedPath(path)}) {
        for (const auto folder : kFolders)
            if (beneath(p, std::string(folder)))
                return true;
        // /lib, /lib32, /lib64, /libx32 and the like.
        const std::string first = p.substr(0, p.find('/', 1));
        // Tests the first component: "/lib64/x" gives "/lib64" and passes, while "/library" fails
        // because "rary" holds letters other than x.
        if (first.rfind("/lib", 0) == 0 && first.find_first_not_of("0123456789x", 4) == std::string::npos)
            return true;
    }
    return false;
}

bool isDriveRoot(const IDriveProbe& probe, const std::string& path) {
    const std::string p = normalizePath(trimBlanks(path));
    if (p == "/")
        return true;
    for (const auto& drive : probe.drives())
        if (p == drive.mountPoint || (!drive.root.empty() && p == normalizePath(drive.root)))
            return true;
    return false;
}

}  // namespace install
