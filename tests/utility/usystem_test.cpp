/*
 * Drives the version, architecture and text helpers through a FakeProbe installed with
 * setSystemProbe, so each test chooses the SystemFacts the code sees; the fixture's destructor
 * installs null again, and the Linux test relies on null meaning the real probe. The version table
 * pins code and name for each reported and true version pair, while other tests check the version
 * predicates, the single isWin7 log line, the native-architecture 64-bit rule, the GUID and
 * time-stamp formats and the display scale table.
 */
#include "utility/usystem.h"

#include <gtest/gtest.h>

#include <regex>

#include "standin/services/harness/log_capture.h"
#include "tests/utility/test_support.h"

using namespace utility::usystem;

namespace {

class FakeProbe : public SystemProbe {
  public:
    explicit FakeProbe(SystemFacts facts) : facts_(std::move(facts)) {}
    SystemFacts facts() const override { return facts_; }

  private:
    SystemFacts facts_;
};

// A trueMajor of 0 makes the true version equal the reported one; both architectures start as x64.
SystemFacts system(int major, int minor, int trueMajor = 0, int trueMinor = 0, const char* build = "",
                   bool workstation = true) {
    SystemFacts facts;
    facts.reportedMajor = major;
    facts.reportedMinor = minor;
    facts.trueMajor = trueMajor ? trueMajor : major;
    facts.trueMinor = trueMajor ? trueMinor : minor;
    facts.currentBuild = build;
    facts.workstation = workstation;
    facts.processArchitecture = facts.nativeArchitecture = kArchitectureX64;
    return facts;
}

class UsystemTest : public ::testing::Test {
  protected:
    void pretend(SystemFacts facts) { setSystemProbe(std::make_shared<FakeProbe>(std::move(facts))); }
    ~UsystemTest() override { setSystemProbe(nullptr); }

    standin::LogCapture log_;
};

TEST_F(UsystemTest, VersionTable) {
    SystemFacts xp64 = system(5, 2);
    // Version 5.2 is told apart by the workstation flag: XP x64 on a workstation, Server 2003
    // otherwise, with serverR2 adding R2.
    SystemFacts server2003 = system(5, 2, 0, 0, "", false);
    server2003.processArchitecture = kArchitectureX86;
    SystemFacts server2003r2 = server2003;
    server2003r2.serverR2 = true;
    struct Case {
        SystemFacts facts;
        int code;
        const char* name;
    } cases[] = {
        {system(4, 0), 1, "Microsoft windows XP Older"},
        {system(5, 0), 2, "Microsoft Windows 2000"},
        {system(5, 1), 3, "Microsoft Windows XP"},
        {xp64, 4, "Microsoft Windows XP Professional x64 Edition"},
        {server2003, 5, "Microsoft Windows Server 2003"},
        {server2003r2, 6, "Microsoft Windows Server 2003 R2"},
        {system(6, 0), 7, "Microsoft Windows Vista"},
        {system(6, 0, 0, 0, "", false), 8, "Microsoft Windows Server 2008"},
        {system(6, 1, 0, 0, "", false), 9, "Microsoft Windows Server 2008 R2"},
        {system(6, 1), 10, "Microsoft Windows 7"},
        {system(6, 2, 6, 2), 12, "Microsoft Windows 8.0"},
        {system(6, 2, 6, 3), 14, "Microsoft Windows 8.1"},
        {system(6, 2, 10, 0, "19045"), 18, "Microsoft Windows 10"},
        {system(6, 2, 10, 0, "21999"), 18, "Microsoft Windows 10"},
        {system(6, 2, 10, 0, "22000"), 19, "Microsoft Windows 11"},
        {system(6, 2, 10, 0, ""), 18, "Microsoft Windows 10"},
        {system(6, 3), 0, ""},
        {system(10, 0), 0, "未知操作系统"},
    };
    // Reported 6.2 defers to the true version: 6.2 gives 8.0, 6.3 gives 8.1, and 10.0 gives
    // Windows 11 from build 22000 up but Windows 10 below it or with no build. Reported 6.3 gives
    // code 0 with an empty name, reported 10.0 code 0 with a name.
    for (const auto& c : cases) {
        pretend(c.facts);
        const OsVersion version = getOsVersion();
        EXPECT_EQ(version.code, c.code) << c.name;
        EXPECT_EQ(version.name, c.name);
        EXPECT_EQ(isWin10(), c.code == 18);
        EXPECT_EQ(isWin11(), c.code == 19);
    }
}

TEST_F(UsystemTest, VersionTests) {
    pretend(system(5, 1));
    EXPECT_FALSE(isVistaOrLater());
    EXPECT_FALSE(isVersion62OrLater());
    pretend(system(6, 1));
    EXPECT_TRUE(isVistaOrLater());
    EXPECT_FALSE(isVersion62OrLater());
    pretend(system(6, 2, 10, 0, "22631"));
    EXPECT_TRUE(isVersion62OrLater());
    EXPECT_EQ(getBuildNumber(), "22631");
}

// Two true answers produce one log line; later facts of Windows 10 and of a 6.1 server both give
// false.
TEST_F(UsystemTest, Win7AnswerIsKeptAfterTheFirstCall) {
    pretend(system(6, 1));
    EXPECT_TRUE(isWin7());
    EXPECT_TRUE(isWin7());
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"utility::usystem::isWin7: is win7"});
    pretend(system(6, 2, 10, 0, "19045"));
    EXPECT_FALSE(isWin7());
    pretend(system(6, 1, 0, 0, "", false));
    EXPECT_FALSE(isWin7());
}

// Only the native architecture decides: with the process always x86, x64 and Itanium count as
// 64-bit while x86 and ARM64 do not.
TEST_F(UsystemTest, SixtyFourBitMeansTheNativeProcessor) {
    SystemFacts facts = system(6, 2, 10, 0, "19045");
    const std::pair<int, bool> cases[] = {{kArchitectureX64, true},
                                          {kArchitectureItanium, true},
                                          {kArchitectureX86, false},
                                          {kArchitectureArm64, false}};
    for (const auto& [architecture, expected] : cases) {
        facts.nativeArchitecture = architecture;
        facts.processArchitecture = kArchitectureX86;
        pretend(facts);
        EXPECT_EQ(is64BitSystem(), expected) << architecture;
    }
}

TEST_F(UsystemTest, ThisLinuxReportsTheWindows10Branch) {
    setSystemProbe(nullptr);
    // With the real probe this Linux host lands on code 18 and has a nonempty build number.
    EXPECT_EQ(getOsVersion().code, 18);
    EXPECT_TRUE(isVersion62OrLater());
    EXPECT_FALSE(isWin7());
    EXPECT_FALSE(getBuildNumber().empty());
#if defined(__x86_64__)
    EXPECT_TRUE(is64BitSystem());
#endif
}

TEST(UsystemText, GuidTextFormat) {
    // 36 characters in 8-4-4-4-12 groups joined by underscores, with version nibble 4 and variant
    // 8, 9, A or B.
    const std::regex format("[0-9A-F]{8}_[0-9A-F]{4}_4[0-9a-f]{3}_[89AB][0-9A-F]{3}_[0-9A-F]{12}");
    const std::string first = createGuidText();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_TRUE(std::regex_match(first, format)) << first;
    EXPECT_NE(createGuidText(), first);
}

TEST(UsystemText, TimeStampFormat) {
    EXPECT_TRUE(std::regex_match(getTimeStamp(), std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}_\d{2}_\d{2})")))
        << getTimeStamp();
}

TEST(UsystemScale, DisplayScaleTable) {
    struct Case {
        int height;
        double dpi;
        double scale;
    } cases[] = {
        {768, 96, 1.0},   {768, 192, 1.0},  {1080, 96, 1.0},  {1080, 120, 1.5}, {1080, 144, 1.5},
        {1080, 192, 1.5}, {1439, 192, 1.5}, {1440, 192, 2.0}, {2160, 288, 2.0}, {1440, 0, 1.0},
    };
    // Height picks the band: under 1080 always 1.0; from 1080 to 1439 a DPI of 120 or more gives
    // 1.5 and 96 gives 1.0; 1440 and 2160 give 2.0 at 192 and 288 DPI, while DPI 0 gives 1.0.
    for (const auto& c : cases)
        EXPECT_EQ(displayScaleFor(c.height, c.dpi), c.scale) << c.height << " " << c.dpi;
}

}  // namespace
