#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/event_catalogue.h"

namespace e2e_test {
namespace {

TEST_F(EndToEndTest, PlainInstallationEndsWithThePlayerRunning) {
    prepare({.offerName = kPlainOffer});
    const standin::StepError error = standin::completeRun(*job, left());
    ASSERT_EQ(error, "");

    const std::string folder = job->installFolder();
    ASSERT_FALSE(folder.empty());
    for (const char* program : {"vurezeda", "qvconsole"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / program)) << program;
    EXPECT_NE(job->playerRecord().find("args="), std::string::npos);
    EXPECT_NE(job->playerRecord().find("home=" + job->home().string()), std::string::npos);
    expectCatalogueRows(job->events(),
                        {{"start_download", {{"ext_field", "mirelo9_x_10086_x"}}},
                         {"downloader_start_install", {}},
                         {"downloader_start_install_success", {}},
                         {"download_success", {}},
                         {"start_install", {}},
                         {"complete_install", {}},
                         {"call_mnq", {}}},
                        "10086");
}

TEST_F(EndToEndTest, GameOfferInstallsItsApkThenStartsTheGame) {
    // The campaign's profile lists the game with its APK, name and icon.
    prepare(
        {.offerName = "mirelo9_com.example.game_10086_2233_0_x.run", .profileJson = standin::kGameProfile});
    // Large enough to be taken as a whole APK (smaller files stay temporary).
    std::ofstream(job->services().filesFolder() / "game.apk") << std::string(2 << 20, 'a');
    ASSERT_EQ(standin::completeRun(*job, left()), "");

    // The APK went through the player's console tool, and the player was started on the game.
    EXPECT_NE(job->consoleRecord().find("installapk "), std::string::npos) << job->consoleRecord();
    EXPECT_NE(job->consoleRecord().find(" ok"), std::string::npos) << job->consoleRecord();
    EXPECT_TRUE(standin::requested(*job, "/game.apk"));
    EXPECT_NE(job->playerRecord().find("package=com.example.game"), std::string::npos) << job->playerRecord();
    EXPECT_FALSE(job->launchers().empty());
    for (const auto& [name, content] : job->launchers())
        EXPECT_NE(content.find("Exec="), std::string::npos) << name;
    // The game's start is a plain start of the player, neither tried un-elevated first nor reported.
    EXPECT_EQ(job->programLog().find("runPlayer no amdin"), std::string::npos);
    expectCatalogueRows(job->events(),
                        {{"start_download", {{"ext_field", "mirelo9_com.example.game_10086_2233_0_x"}}},
                         {"downloader_start_install", {}},
                         {"downloader_start_install_success", {}},
                         {"download_success", {}},
                         {"start_install", {}},
                         {"complete_install", {}}},
                        "10086");
}

}  // namespace
}  // namespace e2e_test
