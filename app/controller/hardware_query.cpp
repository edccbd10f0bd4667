#include "app/controller/hardware_query.h"

#include <sstream>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "base/log/log.h"
#include "utility/file_read.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

namespace controller {
namespace {

// The job's tag, as a lambda of showMainFrame would carry it.
constexpr char kJobTag[] = "QVDownloaderImpl::showMainFrame::<lambda()>::operator ()";
// Enough for the processor list of a very large machine.
constexpr std::size_t kMaxCpuInfoBytes = 8 * 1024 * 1024;

bool flagsShowVirtualisation(const std::string& cpuInfo) {
    std::istringstream lines(cpuInfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("flags", 0) != 0)
            continue;
        const std::size_t colon = line.find(':');
        std::istringstream words(colon == std::string::npos ? std::string() : line.substr(colon + 1));
        std::string word;
        while (words >> word) {
            if (word == "vmx" || word == "svm")
                return true;
        }
        // Every processor lists the same flags: the first line answers.
        return false;
    }
    return false;
}

// One baseboard property: its return code and value are logged as "<name> ret %d" and "<name> is %s".
std::string queryBoardProperty(int index, const char* name, const std::string& dmiFolder) {
    std::vector<std::string> values;
    const int ret = queryBaseBoard(index, values, 1, dmiFolder);
    LOGT(kJobTag, "%s ret %d", name, ret);
    if (ret < 0)
        return {};
    std::string value = values.empty() ? std::string() : values.front();
    LOGT(kJobTag, "%s is %s", name, value.c_str());
    return value;
}

}  // namespace

bool hypervisorPresent() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx >> 31) & 1u;
#else
    return false;
#endif
}

bool firmwareVirtualisation(const HardwareSources& sources) {
    if (utility::ufile::exists(sources.kvmDevice))
        return true;
    const utility::FileRead read = utility::readFileCapped(sources.cpuInfo, kMaxCpuInfoBytes);
    return read.ok() && flagsShowVirtualisation(read.bytes);
}

HardwareStatus queryHardware(const HardwareSources& sources) {
    HardwareStatus status;
    const bool modernSystem = utility::usystem::isWin10() || utility::usystem::isWin11();
    const bool firmware = !modernSystem || firmwareVirtualisation(sources);
    status.vtEnabled = hypervisorPresent() || firmware;
    status.boardProduct = queryBoardProperty(kBoardProductQuery, "mainboard", sources.dmiFolder);
    status.boardMaker = queryBoardProperty(kBoardManufacturerQuery, "mainboard2", sources.dmiFolder);
    return status;
}

}  // namespace controller
