/*
 * Checks the steps that follow an install. postInstallSteps fetches images from a local HTTP
 * service, writes data.ini and keeps or removes an auto-start value. safeFileName and
 * createShortcut are fed names meant to escape folders or add desktop-entry keys. The APK stage
 * downloads apps and installs them through qvconsole. PostInstallTest starts a StandinProcess that
 * serves a files folder, and fills that folder before each test; members are built in declaration
 * order, so the private home and service data exist before the service starts.
 */
#include "install/setup/post_install.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "install/setup/apk_stage.h"
#include "install/setup/desktop_shortcut.h"
#include "install/setup/game_names.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/install/package_builder.h"
#include "tests/support/private_home.h"
#include "utility/desktop_entry.h"
#include "utility/ini_file.h"
#include "utility/reg_key.h"

using namespace install;

namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes a square RGBA PNG of side pixels in one solid colour. The ASSERT returns only from this
// helper, so the calling test goes on after recording the failure.
void writePng(const std::string& path, int side) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
    gdk_pixbuf_fill(image, 0x3366ccff);
    ASSERT_TRUE(gdk_pixbuf_save(image, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(image);
}

class PostInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services_.running()) << services_.error();
        std::filesystem::create_directories(services_.filesFolder());
        files_ = services_.filesFolder().string() + "/";
        // The served files are a 300-pixel icon, big.apk of exactly 1 MiB, small.apk of 900 KiB
        // and a short background. They are written in a scratch folder that is removed when SetUp
        // ends, after the copies are made.
        writePng(files_ + "icon.png", 300);
        standin::TempFolder scratch;
        std::string big(1048576, 'a');
        std::filesystem::copy_file(scratch.write("big.apk", big), files_ + "big.apk");
        std::filesystem::copy_file(scratch.write("small.apk", std::string(900 * 1024, 'b')),
                                   files_ + "small.apk");
        std::filesystem::copy_file(scratch.write("bg.jpg", "jpeg bytes"), files_ + "bg.jpg");
    }

    std::string url(const std::string& name) const { return services_.baseUrl() + "/" + name; }

    test_support::PrivateHome home_;
    standin::TempFolder serviceData_;
    standin::StandinProcess services_{serviceData_.path(), ""};
    std::string files_;
};

TEST_F(PostInstallTest, PreparesThePlayerForTheGame) {
    utility::RegKey run;
    // Run key entries of this kind are kept or removed depending on adAllowed.
    ASSERT_EQ(run.RegCreate(utility::RegRoot::CurrentUser, kRunKey), utility::kRegSuccess);
    ASSERT_EQ(run.RegWrite("VAVare", "/x/vurezeda"), utility::kRegSuccess);
    PlayerPreparation p;
    p.installFolder = home_.file("orvelle/Mirelo14/");
    p.loadingBgH = url("bg.jpg");
    p.desktopWallpaper = url("missing.jpg");
    p.desktopGameIco = url("icon.png");
    p.desktopGameName = "../../王者 \"Game\"";
    p.startupTitle = "王者荣耀";
    p.runApp = "com.example.game";
    p.adAllowed = false;
    p.cleanModel = true;
    postInstallSteps(p);

    const std::string data = p.installFolder + "data/";
    // Only the 1920 launch image is written from loadingBgH, and a wallpaper URL that serves
    // nothing is tolerated.
    EXPECT_EQ(standin::readFile(data + "launch_1920.jpg"), "jpeg bytes");
    EXPECT_FALSE(std::filesystem::exists(data + "launch_1080.jpg"));
    // The icon stays inside data/ although the game name contains '../', and the 300-pixel source
    // is saved 256 wide.
    const std::string ico = gameIconPath(p.installFolder, p.desktopGameName);
    EXPECT_EQ(std::filesystem::path(ico).parent_path().string() + "/", data);
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(ico.c_str(), &error);
    ASSERT_NE(icon, nullptr) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 256);
    g_object_unref(icon);
    // ico ends in a four-character extension; replacing it with '.png' finds the second copy
    // written beside it.
    EXPECT_TRUE(std::filesystem::exists(ico.substr(0, ico.size() - 4) + ".png"));

    utility::IniFile ini;
    ASSERT_TRUE(ini.load(data + "data.ini"));
    // With adverts off, adshow is 0 and cleanmodel follows its flag, and the auto-start value is
    // removed.
    EXPECT_EQ(ini.value("setting", "adshow"), "0");
    EXPECT_EQ(ini.value("setting", "cleanmodel"), "1");
    EXPECT_EQ(ini.value("setting", "title"), "王者荣耀");
    EXPECT_EQ(ini.value("setting", "runapp"), "com.example.game");
    std::string value;
    EXPECT_EQ(run.RegRead("VAVare", value), utility::kRegNotFound);
}

TEST_F(PostInstallTest, AdvertisingKeepsAutoStartAndNoIconWithoutAUsableUrl) {
    utility::RegKey run;
    ASSERT_EQ(run.RegCreate(utility::RegRoot::CurrentUser, kRunKey), utility::kRegSuccess);
    ASSERT_EQ(run.RegWrite("VAVare", "/x/vurezeda"), utility::kRegSuccess);
    PlayerPreparation p;
    p.installFolder = home_.file("g/");
    p.desktopGameIco = "http://a/b";
    p.desktopGameName = "Game";
    p.adAllowed = true;
    postInstallSteps(p);
    utility::IniFile ini;
    ASSERT_TRUE(ini.load(p.installFolder + "data/data.ini"));
    // With adverts allowed, adshow and cleanmodel are left out and the auto-start value stays. An
    // icon URL that serves nothing yields no icon file.
    EXPECT_FALSE(ini.hasValue("setting", "adshow"));
    EXPECT_FALSE(ini.hasValue("setting", "cleanmodel"));
    EXPECT_FALSE(std::filesystem::exists(gameIconPath(p.installFolder, "Game")));
    std::string value;
    EXPECT_EQ(run.RegRead("VAVare", value), utility::kRegSuccess);
}

TEST(GameNames, HostileNamesStayInTheirFolder) {
    const std::string longName(300, 'x');
    // The 8-byte length keeps the NUL inside the literal instead of cutting the string there.
    const std::string cases[] = {
        "../../etc/passwd", "..",           ".",      "a/b\\c",  std::string("nul\0byte", 8),
        "line\nbreak",      "\"$HOME\" %f", longName, "王者荣耀"};
    // Whatever the input, the result has no '/', NUL or newline, is neither '.' nor '..' and fits
    // kMaxNameBytes. The UTF-8 name must come back unchanged.
    for (const auto& name : cases) {
        const std::string safe = safeFileName(name);
        EXPECT_EQ(safe.find('/'), std::string::npos) << name;
        EXPECT_EQ(safe.find('\0'), std::string::npos) << name;
        EXPECT_EQ(safe.find('\n'), std::string::npos) << name;
        EXPECT_NE(safe, "..");
        EXPECT_NE(safe, ".");
        EXPECT_LE(safe.size(), kMaxNameBytes) << name;
    }
    EXPECT_EQ(safeFileName("王者荣耀"), "王者荣耀");
}

TEST(DesktopShortcut, HostileFieldsNeverAddKeysOrArguments) {
    test_support::PrivateHome home;
    const std::string desktop = home.file("Desktop");
    const std::string name = "Game\nExec=/bin/evil %f \"$(x)\"";
    const std::string folder = home.file("My \"Games\"/$HOME/");
    const std::string target = folder + "vurezeda";
    const std::string arguments = "package=com.x \" --evil %u `id` \\";
    ASSERT_TRUE(createShortcut(desktop, name, folder + "g.ico", folder, target, arguments));
    const std::string path = desktop + "/" + safeFileName(name) + ".desktop";

    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr));
    gsize count = 0;
    gchar** keys = g_key_file_get_keys(file, "Desktop Entry", &count, nullptr);
    // The newline in the name must not add a key, so the entry has exactly 7 keys, with Name and
    // Path read back unchanged.
    EXPECT_EQ(count, 7u);
    g_strfreev(keys);
    gchar* shownName = g_key_file_get_string(file, "Desktop Entry", "Name", nullptr);
    EXPECT_EQ(std::string(shownName), name);
    g_free(shownName);
    gchar* workingFolder = g_key_file_get_string(file, "Desktop Entry", "Path", nullptr);
    EXPECT_EQ(std::string(workingFolder), folder);
    g_free(workingFolder);
    g_key_file_free(file);

    std::string exec;
    ASSERT_TRUE(utility::desktop_entry::readKey(standin::readFile(path), "Exec", exec));
    std::vector<std::string> argv;
    ASSERT_TRUE(utility::desktop_entry::splitExec(exec, argv));
    // Splitting Exec must give back the target and the whole argument string, quotes, backticks,
    // '%u' and trailing backslash included. The file must also be executable by its owner.
    EXPECT_EQ(argv, (std::vector<std::string>{target, arguments}));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
}

TEST_F(PostInstallTest, ApkStageInstallsThroughTheConsoleTool) {
    const std::string folder = home_.file("player/");
    std::filesystem::create_directories(folder);
    for (const char* program : {"qvconsole", "vurezeda"})
        std::filesystem::copy_file(install_test::playerProgramsFolder() + "/" + program, folder + program);
    std::vector<AppInfo> apps(2);
    // The first app has a resolution, which qvconsole records as 'modify 1280x720' before
    // installing it as '王者.apk'. The second, flagged true in its last field, becomes '___b.xapk'
    // from '../b'. Its download stays at '.tmp', so qvconsole records the .xapk as missing.
    apps[0] = {url("big.apk"), "王者", "com.a", "1280x720", "", false, false};
    apps[1] = {url("small.apk"), "../b", "com.b", "", "", false, true};
    std::vector<size_t> shown;
    std::string started;
    int shortcuts = 0, installing = 0;
    ApkStageHooks hooks{[&](size_t i) { shown.push_back(i); },
                        downloadWithFallback,
                        downloadWithFallback,
                        [&] { ++installing; },
                        [&] { ++shortcuts; },
                        [&](const std::string& p) { started = p; }};
    _threadDownloadApk(apps, folder, hooks);

    // Each app is shown in turn, but installing and shortcuts each fire once, and the second app's
    // package is the one started.
    EXPECT_EQ(shown, (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(std::filesystem::exists(folder + "王者.apk"));
    EXPECT_FALSE(std::filesystem::exists(folder + "___b.xapk"));
    EXPECT_TRUE(std::filesystem::exists(folder + "___b.xapk.tmp"));
    EXPECT_EQ(standin::readFile(folder + "qvconsole.record"), "modify 1280x720\ninstallapk " + folder +
                                                                  "王者.apk ok\ninstallapk " + folder +
                                                                  "___b.xapk missing\n");
    EXPECT_EQ(installing, 1);
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(started, "com.b");
}

}  // namespace
