#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/event_catalogue.h"

namespace e2e_test {
namespace {

// The events every run that reached the download leaves first.
std::vector<CatalogueRow> startOfDownload() {
    // ext_field is the offer name without its ".run" suffix.
    return {{"start_download", {{"ext_field", "mirelo9_x_10086_x"}}},
            {"downloader_start_install", {}},
            {"downloader_start_install_success", {}}};
}

TEST_F(EndToEndTest, FailedDownloadIsRetriedFromTheErrorBox) {
    prepare({.offerName = kPlainOffer});
    // The package path answers 404 until clearFaults; the assert stops the test if the service did
    // not take the fault.
    ASSERT_TRUE(job->services().setFault(R"({"path": "/mirelo9.run", "status": 404})"));
    const standin::WindowDriver driver = start();
    ASSERT_EQ(standin::pressInstall(*job, driver, left()), "");
    ASSERT_TRUE(driver.waitForWindow(standin::kDownloadErrorBox, left())) << "no download error box";
    // The box and the download_fail event are both awaited before the fault is cleared, so only
    // the retry sees the package served.
    ASSERT_TRUE(job->waitForEvent("download_fail", left()));

    // Cleared before tryBtn is pressed, so the second request succeeds.
    ASSERT_TRUE(job->services().clearFaults());
    ASSERT_TRUE(driver.click(standin::kDownloadErrorBox, "tryBtn"));
    ASSERT_TRUE(job->waitForPlayer(left())) << "the retry did not end with the player running";
    EXPECT_EQ(exitStatus(), 0);
    std::vector<CatalogueRow> rows = startOfDownload();
    // One download_fail lies between the opening rows and the success, and start_download is not
    // repeated: the retry rejoins the same run.
    rows.push_back({"download_fail", {{"failure_reason", "-?[0-9]+_-?[0-9]+"}, {"fail_url", ".*"}}});
    for (const char* key : {"download_success", "start_install", "complete_install", "call_mnq"})
        rows.push_back({key, {}});
    expectCatalogueRows(job->events(), rows, "10086");
}

TEST_F(EndToEndTest, InstallerErrorOffersHelpAndDropsThePackage) {
    prepare({.offerName = kPlainOffer, .environment = {"MIRELO_STANDIN_INSTALL_FAIL=7"}});
    const standin::WindowDriver driver = start();
    ASSERT_EQ(standin::pressInstall(*job, driver, left()), "");
    // Any window other than the main one counts as the error box.
    const auto box = driver.waitForOtherWindow(standin::kMainWindow, left());
    ASSERT_TRUE(box) << "no installer error box";
    ASSERT_TRUE(job->waitForEvent("downloader_install_fail", left()));
    // The keyboard walks the box: its close button, then its one button, the help page.
    ASSERT_TRUE(driver.pressKeys(*box, "Tab Tab Return"));
    EXPECT_EQ(exitStatus(), 0);

    const std::vector<std::string> opened = job->openedUrls();
    EXPECT_NE(std::find(opened.begin(), opened.end(), job->services().baseUrl() + "/help.html"),
              opened.end());
    // The search goes by the package's exact size, so the check holds whatever name the download
    // gave the file.
    EXPECT_FALSE(holdsFileOfSize(job->home().string(), std::filesystem::file_size(MIRELO_JOB_PACKAGE)))
        << "the package outlived the failed installation";
    EXPECT_TRUE(job->playerRecord().empty());
    std::vector<CatalogueRow> rows = startOfDownload();
    rows.push_back({"download_success", {}});
    rows.push_back({"start_install", {}});
    rows.push_back({"downloader_install_fail", {{"failure_reason", "errorcode_7"}, {"fail_url", ".+"}}});
    expectCatalogueRows(job->events(), rows, "10086");
}

TEST_F(EndToEndTest, QuittingDuringTheDownloadReportsItAfterTheLogUpload) {
    prepare({.offerName = kPlainOffer});
    // Slow enough that the download is still running when the user quits.
    ASSERT_TRUE(job->services().setFault(R"({"path": "/mirelo9.run", "rateLimit": 65536})"));
    const standin::WindowDriver driver = start();
    ASSERT_EQ(standin::pressInstall(*job, driver, left()), "");
    ASSERT_TRUE(driver.click(standin::kMainWindow, "closebtn"));
    ASSERT_TRUE(driver.waitForWindow(standin::kExitBoxWhileDownloading, left())) << "no exit confirmation";
    // btnLeft in this box confirms the quit, which lets the program end with status 0.
    ASSERT_TRUE(driver.click(standin::kExitBoxWhileDownloading, "btnLeft"));
    EXPECT_EQ(exitStatus(), 0);

    EXPECT_TRUE(job->playerRecord().empty());
    std::vector<CatalogueRow> rows = startOfDownload();
    rows.push_back({"user_cancel", {{"cancel_reason", "downloading"}, {"timing", "DL_ING"}}});
    // The upload went through, so the exit report names it.
    rows.push_back({"downloader_exit", {{"failure_reason", "downloading"}, {"fail_url", ".+"}}});
    expectCatalogueRows(job->events(), rows, "10086");
}

TEST_F(EndToEndTest, FolderOnAFullDiskIsRefusedAtInstall) {
    // The small disk is mounted or placed under the test's own folder, so it goes away with the
    // folder.
    const std::filesystem::path small = folder->path() / "small";
    prepare({.offerName = kPlainOffer, .smallDisk = small.string()});
    // An unfinished download's folder is taken as it is: here one on the small disk.
    const std::filesystem::path unfinished = job->home() / ".local/share/downloader/downloading.ini";
    std::filesystem::create_directories(unfinished.parent_path());
    // The ini names an install folder on the small disk, and the run takes that folder without
    // asking.
    std::ofstream(unfinished) << "[playerVersion]\n3=" << (small / "orvelle/Mirelo9/").string() << "\n";
    const standin::WindowDriver driver = start();
    ASSERT_TRUE(driver.waitForWindow(standin::kMainWindow, left()));
    // Once the environment is ready, the first press that reaches the shown button raises the box at once.
    ASSERT_TRUE(job->waitForLog("vt open status ", left()));
    std::optional<standin::ScreenWindow> box;
    while (!box && left() > 0ms) {
        driver.click(standin::kMainWindow, "installnowbtn");
        box = driver.waitForOtherWindow(standin::kMainWindow, std::min(left(), 1000ms));
    }
    ASSERT_TRUE(box) << "no low-space box";
    // Escape leaves the box through its close button.
    ASSERT_TRUE(driver.pressKeys(*box, "Escape"));
    // The exit box is matched by its layout file; closebtn is pressed every half second until it
    // shows.
    const standin::WindowShape exitBox{"downloaderbox.xml"};
    while (!driver.windowOf(exitBox) && left() > 0ms) {
        driver.click(standin::kMainWindow, "closebtn");
        driver.waitForWindow(exitBox, std::min(left(), 500ms));
    }
    ASSERT_TRUE(driver.click(exitBox, "btnLeft"));
    EXPECT_EQ(exitStatus(), 0);

    // The refusal comes before any download, so the package is never requested.
    EXPECT_FALSE(standin::requested(*job, "/mirelo9.run"));
    expectCatalogueRows(job->events(),
                        {{"start_download", {{"ext_field", "mirelo9_x_10086_x"}}},
                         {"downloader_start_install", {}},
                         {"downloader_start_install_fail", {{"failure_reason", "space_notEnough"}}},
                         {"user_cancel", {{"cancel_reason", "normal"}, {"timing", "UN_DL"}}}},
                        "10086");
}

}  // namespace
}  // namespace e2e_test
