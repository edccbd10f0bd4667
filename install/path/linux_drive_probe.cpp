/*
 * Builds the drive list from the mount table under /proc and classifies each block-backed mount
 * through /sys. Both trees can be read beneath a root folder named by an environment variable.
 * drivesFromMountTable parses the table text into Drive records, diskFolderOf and sysValue fill
 * the block-device, hot-plug and SSD flags, and a second pass picks each drive's root folder.
 * LinuxDriveProbe reads the table again on every drives() call and answers free space with
 * statvfs. linuxDriveProbe hands out one shared instance.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "install/path/drive_probe.h"
#include "utility/file_read.h"
#include "utility/user_folders.h"

namespace install {
namespace {

// Read caps: the whole mount table up to 4 MiB, each /sys attribute up to 4096 bytes.
constexpr size_t kMaxMountInfo = 4 * 1024 * 1024;
constexpr size_t kMaxSysValue = 4096;

// Mount table fields escape blanks, tabs, newlines and backslashes as octal.
std::string unescapeOctal(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The three characters after the backslash must all fit and all be octal, as in "\040" for
        // a blank; anything else, such as a lone trailing backslash, is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Empty when the attribute cannot be read, so the callers' comparisons with "1" or "0" come out
// false; trailing newlines and blanks are cut.
std::string sysValue(const std::string& path) {
    utility::FileRead read = utility::readFileCapped(path, kMaxSysValue);
    if (!read.ok())
        return {};
    std::string text = std::move(read.bytes);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The whole disk under a block device number: <sys>/dev/block/M:m resolves into the disk's folder, and a
// partition's folder sits inside its disk's.
std::string diskFolderOf(const std::string& systemRoot, unsigned major, unsigned minor) {
    char resolved[PATH_MAX];
    const std::string link =
        systemRoot + "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    if (!::realpath(link.c_str(), resolved))
        return {};
    std::string folder = resolved;
    struct stat st {};
    // A partition's folder holds a "partition" attribute, and dropping the last component gives
    // its disk: .../block/sda/sda1 becomes .../block/sda, where removable and queue/rotational are
    // read.
    if (::stat((folder + "/partition").c_str(), &st) == 0) {
        const auto slash = folder.rfind('/');
        if (slash != std::string::npos)
            folder.resize(slash);
    }
    return folder;
}

// `folder` without `systemRoot` in front, so that the folders above a given root cannot look like a USB
// path.
std::string belowRoot(const std::string& folder, const std::string& systemRoot) {
    char root[PATH_MAX];
    if (systemRoot.empty() || !::realpath(systemRoot.c_str(), root) || folder.rfind(root, 0) != 0)
        return folder;
    return folder.substr(std::strlen(root));
}

bool isSubPath(const std::string& path, const std::string& mountPoint) {
    // Every absolute path lies under "/"; otherwise the match must end at a separator, so "/home2"
    // is not under "/home".
    if (mountPoint == "/")
        return path.rfind('/', 0) == 0;
    return path == mountPoint || path.rfind(mountPoint + "/", 0) == 0;
}

class LinuxDriveProbe : public IDriveProbe {
  public:
    explicit LinuxDriveProbe(std::string systemRoot) : systemRoot_(std::move(systemRoot)) {}

    std::vector<Drive> drives() const override {
        const utility::FileRead read =
            utility::readFileCapped(systemRoot_ + "/proc/self/mountinfo", kMaxMountInfo);
        if (!read.ok())
            return {};
        return drivesFromMountTable(read.bytes, systemRoot_, utility::ufile::homeDir());
    }

    bool freeBytes(const std::string& mountPoint, std::uint64_t& bytes) const override {
        struct statvfs st {};
        if (::statvfs(mountPoint.c_str(), &st) != 0)
            return false;
        // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
        bytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
        return true;
    }

  private:
    const std::string systemRoot_;
};

}  // namespace

std::vector<Drive> drivesFromMountTable(const std::string& table, const std::string& systemRoot,
                                        const std::string& home) {
    std::vector<Drive> result;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, word;
        // Example: "36 35 98:0 /mnt1 /mnt/p rw master:1 - ext3 /dev/root rw" gives device 98:0 and
        // mount point /mnt/p; the loop skips the optional words up to "-", then fsType is ext3 and
        // source /dev/root.
        fields >> id >> parent >> device >> root >> mountPoint;
        while (fields >> word && word != "-") {
        }
        std::string fsType, source;
        fields >> fsType >> source;
        unsigned major = 0, minor = 0;
        if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2 || fsType.empty())
            continue;
        Drive drive;
        drive.mountPoint = unescapeOctal(mountPoint);
        drive.fsType = fsType;
        // Major 0 is never looked up in /sys, so such mounts never count as block devices; the
        // source must also start with /dev/.
        const std::string disk = major == 0 ? std::string() : diskFolderOf(systemRoot, major, minor);
        drive.blockDevice = !disk.empty() && source.rfind("/dev/", 0) == 0;
        if (drive.blockDevice) {
            drive.hotplug = sysValue(disk + "/removable") == "1" ||
                            belowRoot(disk, systemRoot).find("/usb") != std::string::npos;
            drive.ssd = sysValue(disk + "/queue/rotational") == "0";
        }
        result.push_back(std::move(drive));
    }
    // A file system's root: the home folder when the deepest mount holding it is this one.
    std::string homeMount;
    // Picks the longest mount point containing home; ">=" lets a later line with an equal mount
    // point, one mounted over it, win.
    for (const auto& drive : result)
        if (!home.empty() && isSubPath(home, drive.mountPoint) && drive.mountPoint.size() >= homeMount.size())
            homeMount = drive.mountPoint;
    for (auto& drive : result) {
        // That drive's root is the home folder itself. Any other drive gets its mount point only
        // when it is writable for this process; otherwise its root stays empty.
        if (!homeMount.empty() && drive.mountPoint == homeMount)
            drive.root = home + "/";
        else if (::access(drive.mountPoint.c_str(), W_OK) == 0)
            drive.root = drive.mountPoint == "/" ? "/" : drive.mountPoint + "/";
    }
    return result;
}

std::shared_ptr<const IDriveProbe> linuxDriveProbe() {
    // Built once on the first call. The environment value is used only when it is absolute;
    // otherwise the real /proc and /sys are read.
    static const auto probe = [] {
        const char* root = std::getenv("MIRELO_DRIVE_ROOT");
        return std::make_shared<const LinuxDriveProbe>(root != nullptr && root[0] == '/' ? root : "");
    }();
    return probe;
}

}  // namespace install
