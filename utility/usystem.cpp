/*
 * Maps the facts of the installed SystemProbe to version codes and names, and adds random GUID
 * text, a local time stamp and the display-scale rule. Every version query goes through
 * currentFacts, which makes the Linux probe on first use unless setSystemProbe installed another.
 * isWin7 alone caches its answer, and setSystemProbe clears that cache so a new probe is seen.
 */
#include "utility/usystem.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "base/log/log.h"

namespace utility::usystem {
namespace {

constexpr int kWindows11FirstBuild = 22000;

// -1 until the Windows 7 test first runs.
std::atomic<int> g_win7{-1};

std::mutex g_probeLock;
// Guarded by g_probeLock; null means the real probe is made on the next query.
std::shared_ptr<const SystemProbe> g_probe;

SystemFacts currentFacts() {
    std::shared_ptr<const SystemProbe> probe;
    {
        std::lock_guard<std::mutex> hold(g_probeLock);
        if (!g_probe)
            g_probe = std::make_shared<LinuxSystemProbe>();
        // The copy keeps the probe alive while facts() runs outside the lock, even if
        // setSystemProbe swaps it meanwhile.
        probe = g_probe;
    }
    return probe->facts();
}

long buildNumberOf(const SystemFacts& facts) {
    // Only leading digits count. Text without them gives 0, so an unknown build falls below the
    // Windows 11 threshold.
    return std::strtol(facts.currentBuild.c_str(), nullptr, 10);
}

OsVersion versionOfNt6(const SystemFacts& facts) {
    // A reported 6.2 covers every later system, so the true major and minor choose among 8.0, 8.1,
    // 10 and 11. For example, true major 10 with build "22621" is at least 22000 and gives code
    // 19.
    switch (facts.reportedMinor) {
        case 0:
            return facts.workstation ? OsVersion{7, "Microsoft Windows Vista"}
                                     : OsVersion{8, "Microsoft Windows Server 2008"};
        case 1:
            return facts.workstation ? OsVersion{10, "Microsoft Windows 7"}
                                     : OsVersion{9, "Microsoft Windows Server 2008 R2"};
        case 2:
            if (facts.trueMajor == 6 && facts.trueMinor == 2)
                return {12, "Microsoft Windows 8.0"};
            if (facts.trueMajor == 6 && facts.trueMinor == 3)
                return {14, "Microsoft Windows 8.1"};
            if (facts.trueMajor == 10 && buildNumberOf(facts) >= kWindows11FirstBuild)
                return {19, "Microsoft Windows 11"};
            return {18, "Microsoft Windows 10"};
        default:
            return {0, ""};
    }
}

}  // namespace

void setSystemProbe(std::shared_ptr<const SystemProbe> probe) {
    std::lock_guard<std::mutex> hold(g_probeLock);
    g_probe = std::move(probe);
    g_win7.store(-1);
}

OsVersion getOsVersion() {
    const SystemFacts facts = currentFacts();
    switch (facts.reportedMajor) {
        case 4:
            return {1, "Microsoft windows XP Older"};
        case 5:
            if (facts.reportedMinor == 0)
                return {2, "Microsoft Windows 2000"};
            if (facts.reportedMinor == 1)
                return {3, "Microsoft Windows XP"};
            if (facts.reportedMinor == 2) {
                if (facts.workstation && facts.processArchitecture == kArchitectureX64)
                    return {4, "Microsoft Windows XP Professional x64 Edition"};
                return facts.serverR2 ? OsVersion{6, "Microsoft Windows Server 2003 R2"}
                                      : OsVersion{5, "Microsoft Windows Server 2003"};
            }
            // Any other 5.x minor falls through to code 0.
            break;
        case 6:
            return versionOfNt6(facts);
        default:
            break;
    }
    return {0, "未知操作系统"};
}

bool isVistaOrLater() {
    return currentFacts().reportedMajor > 5;
}

bool isVersion62OrLater() {
    const SystemFacts facts = currentFacts();
    return facts.reportedMajor >= 6 && facts.reportedMinor >= 2;
}

bool isWin7() {
    // -1 means not yet computed; 1 and 0 are the stored answer.
    const int cached = g_win7.load();
    if (cached >= 0)
        return cached == 1;
    const SystemFacts facts = currentFacts();
    const bool win7 = facts.reportedMajor == 6 && facts.reportedMinor == 1 && facts.workstation;
    if (win7)
        LOGP("is win7");
    g_win7.store(win7 ? 1 : 0);
    return win7;
}

bool isWin10() {
    return getOsVersion().code == 18;
}

bool isWin11() {
    return getOsVersion().code == 19;
}

bool is64BitSystem() {
    const int architecture = currentFacts().nativeArchitecture;
    return architecture == kArchitectureX64 || architecture == kArchitectureItanium;
}

std::string getBuildNumber() {
    return currentFacts().currentBuild;
}

std::string createGuidText() {
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked. EINTR retries, and an error or a 0 return gives
    // empty text rather than a partial id.
    while (filled < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        filled += static_cast<size_t>(n);
    }
    // A version 4 (random) GUID with the standard variant bits.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // The first three fields take their bytes most significant first; bytes 01 02 03 04 give data1
    // 0x01020304.
    const unsigned data1 = static_cast<unsigned>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    const unsigned data2 = static_cast<unsigned>(bytes[4]) << 8 | bytes[5];
    const unsigned data3 = static_cast<unsigned>(bytes[6]) << 8 | bytes[7];
    // The text holds 32 hex digits and 4 separators, which is 36 characters plus the terminator,
    // within 40.
    char text[40];
    std::snprintf(text, sizeof text, "%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X", data1, data2, data3,
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string getTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(text, sizeof text, "%4d-%02d-%02d_%02d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

double displayScaleFor(int screenHeight, double dpi) {
    // Screens under 1080 pixels high stay at 1.0. Above that, a ratio over 1.0 gives 1.5, and a
    // ratio over 1.5 gives 2.0 only from 1440 high. So 1080 at 144 DPI gives 1.5, 2160 at 192 DPI
    // gives 2.0, and 1200 at 192 DPI gives 1.5.
    if (screenHeight < 1080)
        return 1.0;
    const double ratio = dpi / 96.0;
    if (ratio > 1.5)
        return screenHeight < 1440 ? 1.5 : 2.0;
    if (ratio > 1.0)
        return 1.5;
    return 1.0;
}

}  // namespace utility::usystem
