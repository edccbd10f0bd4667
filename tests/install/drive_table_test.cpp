/*
 * Checks install::drivesFromMountTable against mount tables whose lines look like
 * /proc/self/mountinfo, with a fake system root. DriveTable builds, under a temporary folder, a
 * /sys where each disk has removable and queue/rotational files, an optional partition folder and
 * a dev/block symlink named by its device number. Each case writes its mount lines with "@" for
 * that folder, creates the listed mount folders, and compares the returned drives, their mount
 * points and roots placed the same way, field by field.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "install/path/drive_probe.h"
#include "standin/services/harness/temp_folder.h"

namespace install {

// Lets gtest print a Drive in failure messages; the three flags appear only when set.
void PrintTo(const Drive& d, std::ostream* out) {
    *out << "{\"" << d.mountPoint << "\" root \"" << d.root << "\" " << d.fsType
         << (d.blockDevice ? " block" : "") << (d.hotplug ? " hotplug" : "") << (d.ssd ? " ssd" : "") << "}";
}

// Compares all six fields, which EXPECT_EQ on the vectors of drives needs.
bool operator==(const Drive& a, const Drive& b) {
    return a.mountPoint == b.mountPoint && a.root == b.root && a.fsType == b.fsType &&
           a.blockDevice == b.blockDevice && a.hotplug == b.hotplug && a.ssd == b.ssd;
}

}  // namespace install

namespace {

namespace fs = std::filesystem;
using install::Drive;

// A disk as /sys shows it: its device number, its folder under /sys/devices, the partition (empty: the
// number names the whole disk) and its two traits.
struct SysDisk {
    // Device number as major:minor, the name of its dev/block link.
    const char* device;
    const char* folder;
    const char* partition;
    // Contents of the disk's removable file, "0" or "1".
    const char* removable;
    // Contents of queue/rotational; "0" is what the cases expect as an ssd.
    const char* rotational;
};

// sda1 on a rotational ATA disk; nvme0n1p1 on a non-rotational NVMe disk; sdb1 on a disk reached
// through a usb path, though not marked removable; sdc1 on a disk marked removable; sdd as a whole
// non-rotational disk without a partition.
constexpr SysDisk kDisks[] = {
    {"8:1", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "sda1", "0", "1"},
    {"259:1", "pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1", "nvme0n1p1", "0", "0"},
    {"8:17", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "sdb1", "0",
     "1"},
    {"8:33", "pci0000:00/0000:00:14.0/host7/target7:0:0/7:0:0:0/block/sdc", "sdc1", "1", "1"},
    {"8:48", "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdd", "", "0", "0"},
};

// A system root (`/sys` with the disks above) and mount points under one folder.
class DriveTable {
  public:
    DriveTable() {
        for (const SysDisk& disk : kDisks) {
            const fs::path folder = sys() / "devices" / disk.folder;
            // The trait files sit in the disk's folder, not in the partition's.
            fs::create_directories(folder / "queue");
            std::ofstream(folder / "removable") << disk.removable << "\n";
            std::ofstream(folder / "queue/rotational") << disk.rotational << "\n";
            fs::path device = folder;
            if (*disk.partition != '\0') {
                device /= disk.partition;
                fs::create_directories(device);
                // A partition is a subfolder of its disk holding a "partition" file.
                std::ofstream(device / "partition") << "1\n";
            }
            fs::create_directories(sys() / "dev/block");
            // The link is relative to dev/block, so it resolves inside the temporary folder.
            fs::create_symlink(fs::relative(device, sys() / "dev/block"), sys() / "dev/block" / disk.device);
        }
    }

    std::string root() const { return folder_.path().string(); }
    fs::path sys() const { return folder_.path() / "system/sys"; }
    // The parent of sys, handed to the parser as the system root.
    std::string systemRoot() const { return (folder_.path() / "system").string(); }

    // `text` with "@" standing for the folder.
    std::string place(std::string text) const {
        // Replaces every "@" in turn with the folder's path.
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, root());
        return text;
    }

  private:
    standin::TempFolder folder_;
};

struct TableCase {
    std::string name;
    // Mount table lines; "@" stands for a test folder, in which `folders` exist.
    std::string table;
    std::vector<std::string> folders;
    std::string home;
    std::vector<Drive> drives;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class DriveTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(DriveTableTest, ListsEveryMountWithItsDiskTraitsAndRoot) {
    const TableCase& c = GetParam();
    DriveTable machine;
    // The mount folders must exist before parsing; "@/gone" is never created and its expected root
    // is empty.
    for (const std::string& folder : c.folders)
        fs::create_directories(machine.place(folder));
    std::vector<Drive> expected = c.drives;
    for (Drive& drive : expected) {
        drive.mountPoint = machine.place(drive.mountPoint);
        drive.root = machine.place(drive.root);
    }
    EXPECT_EQ(
        install::drivesFromMountTable(machine.place(c.table), machine.systemRoot(), machine.place(c.home)),
        expected);
}

// Octal escapes \040, \011 and \134 decode to space, tab and backslash. Optional fields before " -
// " are ignored. A disk on the usb path and one marked removable are both hotplug. Device 0:x, an
// nfs source, the source "none", and 8:99 with no dev/block link give no block device. The drive
// holding the home, including a bind mount of /srv/homes, is rooted at the home. Lines with no
// fields, a bad device number, or no separator are skipped; a blank line too, and a last line
// without a newline still counts.
INSTANTIATE_TEST_SUITE_P(
    Tables, DriveTableTest,
    ::testing::Values(
        TableCase{"OctalEscapesInTheMountPoint",
                  "36 25 8:1 / @/my\\040disk\\011tab\\134back rw,relatime - ext4 /dev/sda1 rw\n",
                  {"@/my disk\ttab\\back"},
                  "",
                  {{"@/my disk\ttab\\back", "@/my disk\ttab\\back/", "ext4", true, false, false}}},
        TableCase{
            "OptionalFieldsBeforeTheSeparator",
            "36 25 259:1 / @/fast rw,relatime shared:1 master:7 propagate_from:2 - xfs /dev/nvme0n1p1 rw\n"
            "37 25 8:1 / @/slow rw - ext4 /dev/sda1 rw,errors=remount-ro\n",
            {"@/fast", "@/slow"},
            "",
            {{"@/fast", "@/fast/", "xfs", true, false, true},
             {"@/slow", "@/slow/", "ext4", true, false, false}}},
        TableCase{"RemovableAndUsbDisksAreHotplugged",
                  "40 25 8:17 / @/usb rw - vfat /dev/sdb1 rw\n"
                  "41 25 8:33 / @/card rw - exfat /dev/sdc1 rw\n"
                  "42 25 8:48 / @/whole rw - ext4 /dev/sdd rw\n",
                  {"@/usb", "@/card", "@/whole"},
                  "",
                  {{"@/usb", "@/usb/", "vfat", true, true, false},
                   {"@/card", "@/card/", "exfat", true, true, false},
                   {"@/whole", "@/whole/", "ext4", true, false, true}}},
        TableCase{"PseudoNetworkAndUnknownDevicesAreNoBlockDevices",
                  "22 25 0:21 / @/proc rw - proc proc rw\n"
                  "23 25 0:50 / @/nfs rw - nfs4 server:/export rw\n"
                  "24 25 8:1 / @/over rw - ext4 none rw\n"
                  "25 1 8:99 / @/gone rw - ext4 /dev/sdz1 rw\n",
                  {"@/proc", "@/nfs", "@/over"},
                  "",
                  {{"@/proc", "@/proc/", "proc", false, false, false},
                   {"@/nfs", "@/nfs/", "nfs4", false, false, false},
                   {"@/over", "@/over/", "ext4", false, false, false},
                   {"@/gone", "", "ext4", false, false, false}}},
        TableCase{
            "TheHomesOwnDriveIsRootedAtTheHome",
            "30 1 8:1 / @ rw - ext4 /dev/sda1 rw\n"
            "31 30 259:1 / @/home rw - ext4 /dev/nvme0n1p1 rw\n",
            {"@/home/u"},
            "@/home/u",
            {{"@", "@/", "ext4", true, false, false}, {"@/home", "@/home/u/", "ext4", true, false, true}}},
        TableCase{
            "ABindMountHoldingTheHomeIsItsDrive",
            "30 1 8:1 / @ rw - ext4 /dev/sda1 rw\n"
            "31 30 8:1 /srv/homes @/home rw shared:5 - ext4 /dev/sda1 rw\n",
            {"@/home/u"},
            "@/home/u",
            {{"@", "@/", "ext4", true, false, false}, {"@/home", "@/home/u/", "ext4", true, false, false}}},
        TableCase{"LinesThatAreNoMountsAreSkipped",
                  "garbage\n"
                  "36 25 x:y / @/bad rw - ext4 /dev/sda1 rw\n"
                  "37 25 8:1 / @/cut rw\n"
                  "\n"
                  "38 25 8:1 / @/good rw - ext4 /dev/sda1 rw",
                  {"@/good"},
                  "",
                  {{"@/good", "@/good/", "ext4", true, false, false}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
