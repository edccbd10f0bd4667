#pragma once
// What the install-folder rules know of the machine's file systems. The real probe reads the mount table
// and /sys/block; tests install one that describes any set of drives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace install {

// One mounted file system: a "drive".
struct Drive {
    // Where it is mounted, without a trailing "/" except for "/" itself.
    std::string mountPoint;
    // The folder a user installs into on it, ending with "/": the home folder when this file system holds
    // it, else the mount point when the user may write there; empty when neither.
    std::string root;
    std::string fsType;
    // Backed by a block device (a disk partition), not a pseudo, network or fuse file system.
    bool blockDevice = false;
    // On a removable disk or one on USB.
    bool hotplug = false;
    // On a disk that does not rotate.
    bool ssd = false;
};

class IDriveProbe {
  public:
    virtual ~IDriveProbe() = default;
    // Every mounted file system, in the order the mount table lists them.
    virtual std::vector<Drive> drives() const = 0;
    // Bytes available to this user on the file system mounted at `mountPoint`; false when unreadable.
    virtual bool freeBytes(const std::string& mountPoint, std::uint64_t& bytes) const = 0;
};

// The drives a mount table in the form of /proc/self/mountinfo lists, in its order, their disks' traits
// read from the /sys under `systemRoot` ("" for the machine's own). The mount holding `home` deepest gets
// `home` as its root.
std::vector<Drive> drivesFromMountTable(const std::string& table, const std::string& systemRoot,
                                        const std::string& home);

// The machine's own: /proc/self/mountinfo, /sys/dev/block/M:m and its disk's removable and
// queue/rotational, statvfs. MIRELO_DRIVE_ROOT, an absolute folder, stands in for "/" when reading the
// first two, so that a run can be given the drives it sees.
std::shared_ptr<const IDriveProbe> linuxDriveProbe();

}  // namespace install
