#pragma once
// The hardware query behind the virtualisation offer: whether virtualisation is on, and the mainboard.

#include <string>

#include "config/mainboard.h"

namespace controller {

// Where the query reads the machine; tests point it at their own files.
struct HardwareSources {
    std::string kvmDevice = "/dev/kvm";
    std::string cpuInfo = "/proc/cpuinfo";
    std::string dmiFolder = kDmiFolder;
};

struct HardwareStatus {
    bool vtEnabled = false;
    std::string boardProduct;
    std::string boardMaker;
};

// The kernel's processor list (empty when it cannot be read); read once per query.
std::string readCpuInfo(const HardwareSources& sources);

// CPUID leaf 1, ECX bit 31 (this system runs under a hypervisor), as the kernel lists it among the
// processor flags ("hypervisor"); reading the kernel's copy lets a test give the machine another one.
bool hypervisorPresent(const std::string& cpuInfo);

// The firmware lets the processor virtualise: the kvm device exists, or the processor flags show vmx
// or svm.
bool firmwareVirtualisation(const HardwareSources& sources, const std::string& cpuInfo);

// Virtualisation on when the hypervisor bit is set or the firmware has it (assumed on systems older than
// Windows 10 codes); then the mainboard product and maker, logging each query's return code and value.
// Any thread: it touches only its arguments and the log.
HardwareStatus queryHardware(const HardwareSources& sources);

}  // namespace controller
