// The hardware query reads the machine's files: the kvm device, the processor flags and the firmware's
// board values.

#include <gtest/gtest.h>

#include "app/controller/hardware_query.h"
#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/temp_folder.h"

namespace {

// The tag under which queryHardware is expected to log each board query's return code and value.
constexpr char kJobTag[] = "QVDownloaderImpl::showMainFrame::<lambda()>::operator ()";

// Each case builds its own folder, so no file written for one case shows in the next. The kvm
// device alone gives true, and the other cases show that only whole words vmx or svm on the first
// flags line count.
TEST(HardwareQueryTest, FirmwareVirtualisationFromTheDeviceOrTheProcessorFlags) {
    struct Case {
        const char* name;
        bool kvmDevice;
        const char* cpuInfo;  // null: no file
        bool expected;
    } cases[] = {
        {"kvm device", true, nullptr, true},
        {"vmx", false, "processor\t: 0\nflags\t\t: fpu vme vmx sse\n", true},
        {"svm", false, "processor\t: 0\nflags\t\t: fpu svm\n", true},
        {"flags without either", false, "processor\t: 0\nflags\t\t: fpu vmxx svm2\n", false},
        {"the first processor answers", false, "flags\t: fpu\nflags\t: vmx\n", false},
        {"a word elsewhere", false, "model name\t: vmx svm\n", false},
        {"nothing to read", false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::TempFolder folder;
        controller::HardwareSources sources;
        // In the false cases the path names a file that is never written, which must read as no
        // device.
        sources.kvmDevice = c.kvmDevice ? folder.write("kvm", "") : folder.file("kvm");
        sources.cpuInfo = c.cpuInfo ? folder.write("cpuinfo", c.cpuInfo) : folder.file("cpuinfo");
        // readCpuInfo is called even when there is no file; that case must come out false, not
        // fail.
        EXPECT_EQ(controller::firmwareVirtualisation(sources, controller::readCpuInfo(sources)), c.expected);
    }
}

TEST(HardwareQueryTest, HypervisorBitFromTheProcessorFlags) {
    standin::TempFolder folder;
    controller::HardwareSources sources;
    sources.cpuInfo = folder.write("cpuinfo", "flags\t\t: fpu vmx hypervisor\n");
    EXPECT_TRUE(controller::hypervisorPresent(controller::readCpuInfo(sources)));
    // The same path is rewritten, so this check reads the new flags; hypervisorx must not match
    // the word hypervisor.
    sources.cpuInfo = folder.write("cpuinfo", "flags\t\t: fpu hypervisorx\n");
    EXPECT_FALSE(controller::hypervisorPresent(controller::readCpuInfo(sources)));
    sources.cpuInfo = folder.file("missing");
    EXPECT_FALSE(controller::hypervisorPresent(controller::readCpuInfo(sources)));
}

TEST(HardwareQueryTest, BoardValuesAndReturnCodesAreLoggedUnderTheJobTag) {
    standin::TempFolder folder;
    folder.write("dmi/board_name", "B450M\n");
    folder.write("dmi/board_vendor", "Maker Inc.\n");
    folder.write("kvm", "");
    controller::HardwareSources sources;
    sources.kvmDevice = folder.file("kvm");
    sources.dmiFolder = folder.file("dmi");
    {
        // Scoped in a block so the second query is checked against a fresh capture; otherwise the
        // last check would see the first run's value lines.
        standin::LogCapture log;
        const controller::HardwareStatus status = controller::queryHardware(sources);
        EXPECT_TRUE(status.vtEnabled);
        // The trailing newline of each firmware value is dropped: B450M\n reads as B450M.
        EXPECT_EQ(status.boardProduct, "B450M");
        EXPECT_EQ(status.boardMaker, "Maker Inc.");
        // board_name is logged as mainboard and board_vendor as mainboard2, each with its return
        // code, 1 here, and then its value.
        EXPECT_TRUE(log.has(kJobTag, "mainboard ret 1"));
        EXPECT_TRUE(log.has(kJobTag, "mainboard is B450M"));
        EXPECT_TRUE(log.has(kJobTag, "mainboard2 ret 1"));
        EXPECT_TRUE(log.has(kJobTag, "mainboard2 is Maker Inc."));
    }
    // Without the firmware tables both queries fail: their codes are logged, the values stay empty.
    sources.dmiFolder = folder.file("missing");
    standin::LogCapture log;
    const controller::HardwareStatus status = controller::queryHardware(sources);
    EXPECT_EQ(status.boardProduct, "");
    EXPECT_EQ(status.boardMaker, "");
    EXPECT_TRUE(log.has(kJobTag, "mainboard ret -2"));
    EXPECT_TRUE(log.has(kJobTag, "mainboard2 ret -2"));
    // contains looks at any tag, so this rules out a value line anywhere.
    EXPECT_FALSE(log.contains("mainboard is"));
}

}  // namespace
