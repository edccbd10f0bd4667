// A link planted at a path this program writes, or at a file it reads from a folder the user can write,
// never makes it write the link's target or read (and pass on) what the target holds.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "config/settings.h"
#include "download/segmented/part_binding.h"
#include "download/signature/package_signature.h"
#include "install/run/installer_run.h"
#include "install/setup/desktop_shortcut.h"
#include "install/setup/post_install.h"
#include "report/upload/log_archive.h"
#include "report/upload/packed_log.h"
#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/support/private_home.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/ini_file.h"
#include "utility/reg_key.h"
#include "utility/registry_store.h"

namespace {

namespace fs = std::filesystem;
using standin::readFile;

// Any read that finds this text proves bytes came from the victim file.
constexpr char kSecret[] = "SECRET of another file";

// lstat inspects the link itself rather than following it to its target.
bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

class LinkAttack : public ::testing::Test {
  protected:
    void SetUp() override {
        // The local services process serves the files folder; bg.jpg is the body every successful
        // image download receives.
        ASSERT_TRUE(services_.running()) << services_.error();
        fs::create_directories(services_.filesFolder());
        std::ofstream(services_.filesFolder() / "bg.jpg", std::ios::binary) << "jpeg bytes";
        // The victim lives outside the home folder and is readable only by its owner.
        victim_ = outside_.write("victim", kSecret);
        ::chmod(victim_.c_str(), 0600);
    }

    // Plants a link to the victim at `relative` in the home folder; its full path.
    std::string plant(const std::string& relative) const {
        const std::string path = home_.file(relative);
        fs::create_directories(fs::path(path).parent_path());
        fs::create_symlink(victim_, path);
        return path;
    }
    std::string url(const std::string& name) const { return services_.baseUrl() + "/" + name; }

    test_support::PrivateHome home_;
    standin::TempFolder outside_;
    standin::TempFolder serviceData_;
    // Declared after serviceData_, so that folder exists before the process is constructed with
    // its path.
    standin::StandinProcess services_{serviceData_.path(), ""};
    std::string victim_;
};

// Each writer, with a link at its target: the target keeps its bytes. A file written whole replaces the
// link; a file changed in place (read, then written) is refused, since what the link shows is not the
// user's.
TEST_F(LinkAttack, WritersReplaceTheLinkNeverItsTarget) {
    // The icon path passed to the launcher case is built from this folder.
    const std::string data = install::dataFolder(home_.file("orvelle/Mirelo9/"));
    const struct {
        const char* name;
        std::string relative;
        std::function<bool(const std::string&)> write;
        // true: the writer must succeed and replace the link with a real file. false: it must fail
        // and leave the link in place.
        bool replaced = true;
    } cases[] = {
        {"image, platform client", "orvelle/Mirelo9/data/launch_1920.jpg",
         [&](const std::string& path) {
             return utility::CHttpDownloader().download2file(url("bg.jpg"), path,
                                                             utility::transfer::kImageCap);
         }},
        {"image, libcurl client", "orvelle/Mirelo9/data/launch_1080.jpg",
         [&](const std::string& path) {
             return MRCurlDownloader().downloadFile(path, url("bg.jpg"), {}, utility::transfer::kImageCap);
         }},
        {"data.ini", "orvelle/Mirelo9/data/data.ini",
         [](const std::string& path) { return utility::writeIniValue(path, "setting", "title", "x"); },
         false},
        {"launcher", "Desktop/Game.desktop",
         [&](const std::string&) {
             return install::createShortcut(home_.file("Desktop"), "Game", data + "Game.ico",
                                            home_.file("orvelle/Mirelo9/"), "/x/vurezeda", "a|b");
         }},
        {"per-user store", "config/orvelle-registry/HKEY_CURRENT_USER.ini",
         [](const std::string&) {
             utility::RegKey key;
             return key.RegCreate(utility::RegRoot::CurrentUser, "Software\\mr\\vurezeda") ==
                        utility::kRegSuccess &&
                    key.RegWrite("pcid", "abc") == utility::kRegSuccess;
         },
         false},
        {"cachepath.data", "data/mrdownloader/cachepath.data",
         [](const std::string& path) { return install::writeCachePathFile(path, "/x/package.run"); }},
        {"part files' record", "orvelle/Mirelo9/package.run.parts",
         [&](const std::string&) {
             // The record is written beside the package as package.run.parts, where the link sits.
             return download::writePartBinding(home_.file("orvelle/Mirelo9/package.run"), {10, 2, "\"e1\""});
         }},
        {"packed log", "data/downloader/log_copy/packed.log",
         [](const std::string& path) { return report::writePackedLog(path, {}); }},
        {"zipped log", "data/downloader/log_copy/packed.log.zip",
         [&](const std::string& path) {
             // The zip's source is an ordinary file; only the destination is a link.
             return report::zipSingleFile(home_.write("data/downloader/log_copy/mine.log", "log"), path);
         }},
    };
    for (const auto& c : cases) {
        const std::string path = plant(c.relative);
        // For each case, check four things: the return value, the victim's bytes unchanged,
        // whether the link survives, and, when replaced, that the new file holds none of the
        // victim's text.
        EXPECT_EQ(c.write(path), c.replaced) << c.name;
        EXPECT_EQ(readFile(victim_), kSecret) << c.name;
        EXPECT_EQ(isLink(path), !c.replaced) << c.name;
        if (c.replaced) {
            EXPECT_EQ(readFile(path).find(kSecret), std::string::npos) << c.name;
        }
    }
}

// A download that fails (an error page, a missing file) leaves whatever was at the target as it was.
TEST_F(LinkAttack, FailedDownloadsLeaveTheTargetAlone) {
    const std::string link = plant("data/icon.png");
    const std::string kept = home_.write("data/kept.png", "old icon");
    // The same failed downloads hit both a link and an ordinary file.
    for (const std::string& path : {link, kept}) {
        EXPECT_FALSE(
            utility::CHttpDownloader().download2file(url("missing.png"), path, utility::transfer::kImageCap))
            << path;
        EXPECT_FALSE(
            MRCurlDownloader().downloadFile(path, url("missing.png"), {}, utility::transfer::kImageCap))
            << path;
    }
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(readFile(victim_), kSecret);
    EXPECT_EQ(readFile(kept), "old icon");
    // Only the two planted names may remain, so a failed download leaves no temporary or partial
    // file behind in the folder.
    for (const auto& entry : fs::directory_iterator(home_.file("data")))
        EXPECT_TRUE(entry.path().filename() == "icon.png" || entry.path().filename() == "kept.png")
            << entry.path();
}

// Each reader, with a link where it reads: the target's bytes go nowhere and the refusal is logged.
TEST_F(LinkAttack, ReadersRefuseLinksInTheUsersFolders) {
    // Links sit where the log collector and the package checks read.
    const std::string logSource = plant("data/orvelle9/log/qvrepairer.log");
    const std::string package = plant("orvelle/Mirelo9/package.run");
    standin::LogCapture log;

    const std::string packed = home_.file("data/packed.log");
    // The packed log is still written; only the linked source is skipped, and the refusal is
    // logged.
    ASSERT_TRUE(report::writePackedLog(packed, report::existingLogSources(home_.dataDir() + "/")));
    EXPECT_EQ(readFile(packed).find(kSecret), std::string::npos);
    EXPECT_TRUE(log.contains("refused to read [ " + logSource + " ]: a link"));
    // Zipping a linked source is refused outright.
    EXPECT_FALSE(report::zipSingleFile(logSource, home_.file("data/x.zip")));

    // Opening and signature-checking both refuse the linked package.
    EXPECT_FALSE(download::openVerifiedPackage(package, {}));
    EXPECT_FALSE(download::checkPackageSignature(package, {}));
    EXPECT_TRUE(log.contains("refused to read [ " + package + " ]: a link"));

    utility::IniFile ini;
    // Loading through a link fails and leaves no sections.
    EXPECT_FALSE(ini.load(plant("orvelle/Mirelo9/data/data.ini")));
    EXPECT_TRUE(ini.sections().empty());

    // Settings may be root's, but never reached through a link.
    const std::string hosts = outside_.write("settings.ini", "[hosts]\ndownload=https://elsewhere.example\n");
    const std::string settingsLink = home_.file("settings.ini");
    fs::create_symlink(hosts, settingsLink);
    config::loadSettings(settingsLink);
    // The host from the linked file must not be applied.
    EXPECT_NE(config::settings().downloadHost, "https://elsewhere.example");
    EXPECT_TRUE(log.contains("refused to read [ " + settingsLink + " ]: a link"));
    // Loading the same file by its real path works, so the earlier refusal is due to the link, not
    // the content.
    config::loadSettings(hosts);
    EXPECT_EQ(config::settings().downloadHost, "https://elsewhere.example");
}

}  // namespace
