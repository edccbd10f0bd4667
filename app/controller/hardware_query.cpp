#include "app/controller/hardware_query.h"

#include <initializer_list>
#include <sstream>
#include <string_view>
#include <vector>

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

// Whether the processor flags (the first "flags" line) hold one of `names`.
bool flagsShow(const std::string& cpuInfo, std::initializer_list<std::string_view> names) {
    std::istringstream lines(cpuInfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("flags", 0) != 0)
            continue;
        const std::size_t colon = line.find(':');
        std::istringstream words(colon == std::string::npos ? std::string() : line.substr(colon + 1));
        std::string word;
        while (words >> word) {
            for (std::string_view name : names) {
                if (word == name)
                    return true;
            }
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

std::string readCpuInfo(const HardwareSources& sources) {
    utility::FileRead read = utility::readFileCapped(sources.cpuInfo, kMaxCpuInfoBytes);
    return read.ok() ? std::move(read.bytes) : std::string();
}

bool hypervisorPresent(const std::string& cpuInfo) {
    return flagsShow(cpuInfo, {"hypervisor"});
}

bool firmwareVirtualisation(const HardwareSources& sources, const std::string& cpuInfo) {
    return utility::ufile::exists(sources.kvmDevice) || flagsShow(cpuInfo, {"vmx", "svm"});
}

HardwareStatus queryHardware(const HardwareSources& sources) {
    HardwareStatus status;
    const bool modernSystem = utility::usystem::isWin10() || utility::usystem::isWin11();
    const std::string cpuInfo = readCpuInfo(sources);
    status.vtEnabled =
        hypervisorPresent(cpuInfo) || !modernSystem || firmwareVirtualisation(sources, cpuInfo);
    status.boardProduct = queryBoardProperty(kBoardProductQuery, "mainboard", sources.dmiFolder);
    status.boardMaker = queryBoardProperty(kBoardManufacturerQuery, "mainboard2", sources.dmiFolder);
    return status;
}

}  // namespace controller
