/*
 * A fixed table of FakeDrive entries stands in for the machine's mounts: drives() converts each
 * entry to an install::Drive in table order, and freeBytes answers from the same table.
 */
#pragma once
// A machine described by a table of drives and their free space.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "install/path/drive_probe.h"

namespace install_test {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

struct FakeDrive {
    std::string mountPoint;
    std::string fsType;
    std::uint64_t freeBytes;
    bool ssd = false;
    bool hotplug = false;
    bool blockDevice = true;
    // Empty: the mount point with "/".
    std::string root{};
};

class FakeDriveProbe : public install::IDriveProbe {
  public:
    explicit FakeDriveProbe(std::vector<FakeDrive> drives) : drives_(std::move(drives)) {}

    std::vector<install::Drive> drives() const override {
        std::vector<install::Drive> out;
        for (const auto& d : drives_) {
            install::Drive drive;
            drive.mountPoint = d.mountPoint;
            drive.fsType = d.fsType;
            drive.ssd = d.ssd;
            drive.hotplug = d.hotplug;
            drive.blockDevice = d.blockDevice;
            // An empty root defaults to the mount point with a trailing slash: "/" stays "/",
            // "/mnt/a" becomes "/mnt/a/".
            drive.root = d.root.empty() ? (d.mountPoint == "/" ? "/" : d.mountPoint + "/") : d.root;
            out.push_back(drive);
        }
        return out;
    }

    // The first entry with that mount point is used; false, with `bytes` untouched, when there is
    // none or it holds kUnreadable.
    bool freeBytes(const std::string& mountPoint, std::uint64_t& bytes) const override {
        for (const auto& d : drives_)
            if (d.mountPoint == mountPoint && d.freeBytes != kUnreadable) {
                bytes = d.freeBytes;
                return true;
            }
        return false;
    }

    // All bits set marks a drive whose free space cannot be read.
    static constexpr std::uint64_t kUnreadable = ~0ull;

  private:
    std::vector<FakeDrive> drives_;
};

}  // namespace install_test
