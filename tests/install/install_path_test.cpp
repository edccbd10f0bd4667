/*
 * Exercises the install-folder rules against a FakeDriveProbe that lists invented drives, so drive
 * choice does not depend on the test machine's disks. Each table checks one step: how
 * getMaxFreeSpaceDrive scores drives, how folders are normalised and validated, and which folders
 * count as system folders, even when reached through '..' or symlinks. Further tables check how a
 * picked folder becomes an install folder and how changePathClac drives prompts through a
 * PathChoice. The rest cover the reason and prompt checkInstallPath reports on refusal and the
 * order in which calcInstallPath tries its sources. Only the last test reads the real machine's
 * drives.
 */
#include "install/path/install_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "install/path/calc_install_path.h"
#include "install/path/path_choice.h"
#include "standin/services/harness/log_capture.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/install/fake_drive_probe.h"

using namespace install;
using install_test::FakeDrive;
using install_test::FakeDriveProbe;
using install_test::kGiB;

namespace {

// Each row lists drives in probe order, then the root and SSD flag expected back. The 16 and 20
// GiB SSD rows bracket the 17 GiB limit named in the row titles. Going by the row titles, the
// trailing FakeDrive fields mark an SSD, a hot-pluggable drive, a non-pseudo drive and an explicit
// root folder. A chosen root ends in a slash; when no drive qualifies the result is empty.
TEST(InstallDrives, TheBestDriveWinsByScore) {
    struct Case {
        const char* name;
        std::vector<FakeDrive> drives;
        std::string root;
        bool ssd;
    } cases[] = {
        {"ssd over 17 GiB beats a big disk",
         {{"/", "ext4", 500 * kGiB}, {"/fast", "ext4", 20 * kGiB, true}},
         "/fast/",
         true},
        {"ssd under 17 GiB does not",
         {{"/", "ext4", 500 * kGiB}, {"/fast", "ext4", 16 * kGiB, true}},
         "/",
         false},
        {"exfat scores nothing", {{"/stick", "exfat", 900 * kGiB}, {"/", "xfs", 5 * kGiB}}, "/", false},
        {"exfat alone is still proposed", {{"/stick", "exfat", 900 * kGiB}}, "/stick/", false},
        {"equal scores: first listed", {{"/a", "ext4", 50 * kGiB}, {"/b", "btrfs", 50 * kGiB}}, "/a/", false},
        {"hot-pluggable and pseudo drives are skipped",
         {{"/usb", "ext4", 900 * kGiB, false, true},
          {"/run", "tmpfs", 900 * kGiB, false, false, false},
          {"/", "ext4", 1 * kGiB}},
         "/",
         false},
        {"no drive at all", {}, "", false},
        {"home folder is the root of its drive",
         {{"/", "ext4", 10 * kGiB}, {"/home", "ext4", 90 * kGiB, false, false, true, "/home/u/"}},
         "/home/u/",
         false},
    };
    for (const auto& c : cases) {
        FakeDriveProbe probe(c.drives);
        // ssd starts false in every row, so the empty-drive row expects false whether or not the
        // call writes the flag.
        bool ssd = false;
        EXPECT_EQ(getMaxFreeSpaceDrive(probe, ssd), c.root) << c.name;
        EXPECT_EQ(ssd, c.ssd) << c.name;
    }
}

TEST(InstallFolderRules, NormaliseValidateTidy) {
    FakeDriveProbe probe(
        {{"/", "ext4", 50 * kGiB}, {"/full", "ext4", 0}, {"/odd", "ext4", FakeDriveProbe::kUnreadable}});
    // normalizePath turns backslashes into slashes, collapses repeats and drops the trailing
    // slash, except for the bare root. tidyPath also trims surrounding spaces but ends with a
    // slash, so "  \home//u\games " becomes "/home/u/games/".
    EXPECT_EQ(normalizePath("\\home\\\\u//games/"), "/home/u/games");
    EXPECT_EQ(normalizePath("/"), "/");
    std::string tidy = "  \\home//u\\games ";
    tidyPath(tidy);
    EXPECT_EQ(tidy, "/home/u/games/");

    // Valid folders are absolute, not the root, and contain no ':', '?', '"' or newline, and no
    // segment made only of a space. Surrounding spaces and a trailing space in the last name are
    // accepted. The last two rows are well-formed but lie on /full, which has zero free bytes, or
    // on /odd, whose free space is kUnreadable.
    struct Case {
        const char* path;
        bool valid;
    } cases[] = {
        {"/home/u/orvelle/Mirelo14/", true},
        {"  /home/u/My Games  ", true},
        {"/", false},
        {"C:", false},
        {"relative/folder", false},
        {"/home/u/a:b", false},
        {"/home/u/what?", false},
        {"/home/u/\"q\"", false},
        {"/home/u/new\nline", false},
        {"/home/ /x", false},
        {"/home/u/last ", true},
        {"/full/x", false},
        {"/odd/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidPath(probe, c.path), c.valid) << c.path;
}

// Matching is on whole leading path segments: '/lib64/x' is refused, but '/library/x' and
// '/optical' are not. '/home/u/usr' passes because the system name must start the path. '\boot\x'
// shows that backslashes count as separators.
TEST(InstallFolderRules, SystemFolders) {
    for (const char* path : {"/usr", "/usr/local/games", "/opt/x", "/lib", "/lib64/x", "/etc/", "\\boot\\x"})
        EXPECT_TRUE(isSystemFolder(path)) << path;
    for (const char* path : {"/home/u/usr", "/library/x", "/optical", "/srv/games"})
        EXPECT_FALSE(isSystemFolder(path)) << path;
}

// The refusal holds for where a folder leads, not only for how it is spelled: ".." and links are
// followed as far as the folder exists, and "/opt" need not exist on this machine.
TEST(InstallFolderRules, SystemFoldersReachedThroughDotsOrLinks) {
    // to-opt and to-share point into system folders, to-real points back into the temp folder, and
    // chain is a link to a link. This lets the table cover direct, chained and harmless links.
    standin::TempFolder home;
    const std::string base = home.path().string();
    std::filesystem::create_directories(home.file("real/games"));
    std::filesystem::create_symlink("/opt", home.file("to-opt"));
    std::filesystem::create_symlink("/usr/share", home.file("to-share"));
    std::filesystem::create_symlink(home.file("real"), home.file("to-real"));
    std::filesystem::create_symlink(home.file("to-share"), home.file("chain"));
    // '/tmp/../../../usr' climbs past the root and still lands on /usr. 'new' never exists, so a
    // path through it is judged by what the existing part above it resolves to. base +
    // '/new/../../x' ends up in base's parent, which is not a system folder.
    const struct {
        std::string path;
        bool system;
    } cases[] = {
        {"/tmp/../opt/x", true},
        {"/tmp/../../../usr", true},
        {base + "/to-opt", true},
        {base + "/to-opt/new/deeper", true},
        {base + "/chain/x", true},
        {base + "/new/../to-share", true},
        {base + "/real/../to-opt/x", true},
        {base + "/to-real/games", false},
        {base + "/to-real/../new/x", false},
        {base + "/new/../../x", false},
        {"/tmp/../optical", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSystemFolder(c.path), c.system) << c.path;
    // resolvedPath follows to-real, drops '.', 'new/..' and the trailing slash, and so matches
    // canonical() of real/games. Extra '..' at the root stays at '/'.
    EXPECT_EQ(resolvedPath(base + "/to-real/./new/../games/"),
              std::filesystem::canonical(home.file("real/games")).string());
    EXPECT_EQ(resolvedPath("/tmp/../../.."), "/");
}

// The picked folder gets the edition's relative folder appended, unless its last name already
// matches a piece of that folder. '/e/games/orvelle' gains only 'Mirelo9/', and the 'OrVelle' row
// shows the match ignores case. Names containing 'Mirelo' or 'vurezeda' are kept as they are, with
// only a slash added.
TEST(InstallFolderRules, PickedFolderBecomesInstallFolder) {
    FakeDriveProbe probe({{"/", "ext4", 50 * kGiB}, {"/e", "ext4", 50 * kGiB}});
    const EditionFolders edition{"orvelle/Mirelo9/", "Mirelo9", "Mirelo"};
    struct Case {
        const char* picked;
        const char* folder;
    } cases[] = {
        {"/e", "/e/orvelle/Mirelo9/"},
        {"/e/", "/e/orvelle/Mirelo9/"},
        {"/e/games/orvelle", "/e/games/orvelle/Mirelo9/"},
        {"/e/games/OrVelle/", "/e/games/OrVelle/Mirelo9/"},
        {"/e/My Mirelo", "/e/My Mirelo/"},
        {"/e/vurezeda-here", "/e/vurezeda-here/"},
        {"/e/games", "/e/games/orvelle/Mirelo9/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(installFolderFor(probe, edition, c.picked), c.folder) << c.picked;
}

// Records each prompt as its kind and the drive names it names.
class RecordingPrompts : public IPromptSink {
  public:
    void showPathError() override { shown.push_back("path error"); }
    void showLowSpace() override { shown.push_back("low space"); }
    void showSystemFolder() override { shown.push_back("system folder"); }
    // Both questions return accept, so one flag per row decides every yes/no prompt in a run.
    bool askSsd(const std::string& newDrive, const std::string& bestDrive) override {
        shown.push_back("ssd|" + newDrive + "|" + bestDrive);
        return accept;
    }
    bool askMoreSpace(const std::string& targetDrive) override {
        shown.push_back("space|" + targetDrive);
        return accept;
    }
    std::vector<std::string> shown;
    bool accept = false;
};

// The apply callback records each path it is given, then sets current to installFolderFor of that
// path for the Mirelo14 edition. A later step in the same change therefore sees the folder the
// pick became, not the raw pick.
struct ChoiceFixture {
    explicit ChoiceFixture(std::string folder, std::string best, bool bestSsd)
        : current(std::move(folder)),
          choice{probe,
                 prompts,
                 [this] { return current; },
                 [this](const std::string& path) {
                     applied.push_back(path);
                     current = installFolderFor(probe, {"orvelle/Mirelo14/", "Mirelo14", "Mirelo"}, path);
                 },
                 std::move(best),
                 bestSsd} {}

    // '/' is the only SSD and has 100 GiB. '/hdd' is larger but not an SSD, and '/small' has 10
    // GiB, which the low-space row shows is too little.
    FakeDriveProbe probe{
        {{"/", "ext4", 100 * kGiB, true}, {"/hdd", "ext4", 500 * kGiB}, {"/small", "ext4", 10 * kGiB}}};
    RecordingPrompts prompts;
    std::string current;
    std::vector<std::string> applied;
    // Declared last because members are built in declaration order: probe, prompts and current
    // must exist before choice is given references to them.
    PathChoice choice;
};

TEST(ChangePath, PromptsFollowTheRules) {
    struct Case {
        const char* name;
        bool silent;
        const char* picked;
        bool accept;
        std::vector<std::string> applied;
        std::vector<std::string> prompts;
    } cases[] = {
        {"system folder refused", false, "/usr/games", true, {}, {"system folder"}},
        {"unchanged", false, "/home/u/orvelle/Mirelo14/x", true, {}, {}},
        {"same drive", false, "/srv/games", true, {"/srv/games"}, {}},
        {"hdd while the best is an ssd: accepted",
         false,
         "/hdd/g",
         true,
         {"/hdd/g", "/home/u/orvelle/Mirelo14/"},
         {"ssd|/hdd|/"}},
        {"hdd: declined, then the silent check passes",
         false,
         "/hdd/g",
         false,
         {"/hdd/g", "/hdd/g"},
         {"ssd|/hdd|/"}},
        {"silent: no ssd prompt", true, "/hdd/g", true, {"/hdd/g"}, {}},
        {"low space on a silent pick",
         true,
         "/small/g",
         true,
         {"/small/g", "/home/u/orvelle/Mirelo14/"},
         {"space|/"}},
    };
    for (const auto& c : cases) {
        // Every row starts from the same folder, which is also the best path and lies on an SSD,
        // so prompts compare a pick against '/'. Accepting the SSD question re-applies the best
        // folder, while declining applies the pick again. A silent pick skips the SSD question but
        // still meets the space check, which on /small re-applies the best folder.
        ChoiceFixture f("/home/u/orvelle/Mirelo14/", "/home/u/orvelle/Mirelo14/", true);
        f.prompts.accept = c.accept;
        changePathClac(f.choice, c.silent, c.picked);
        EXPECT_EQ(f.applied, c.applied) << c.name;
        EXPECT_EQ(f.prompts.shown, c.prompts) << c.name;
    }
}

TEST(ChangePath, SpaceSuggestionNamesTheOldFolderWithoutABestDrive) {
    // With an empty best path, the space prompt names '/hdd', the drive of the old folder. The log
    // must still report the space left.
    ChoiceFixture low("/hdd/orvelle/Mirelo14/", "", false);
    standin::LogCapture log;
    changePathClac(low.choice, false, "/small/x");
    EXPECT_EQ(low.prompts.shown, std::vector<std::string>{"space|/hdd"});
    EXPECT_TRUE(log.contains("left 17G"));
}

TEST(CheckInstallPath, RefusesBadFoldersAndLowSpace) {
    // folder is passed by reference, so checkInstallPath may tidy it. Each refusal hands one
    // reason to the callback and shows one prompt. 'empty/' lies on '/', which has only 3 GiB, and
    // is refused. The folder that already holds 'vurezeda' passes on the same drive.
    standin::TempFolder tmp;
    const std::string withPlayer = tmp.slashed() + "player/";
    tmp.write("player/vurezeda", "x");
    FakeDriveProbe probe({{"/", "ext4", 3 * kGiB}, {"/big", "ext4", 4 * kGiB}});
    struct Case {
        std::string folder;
        bool ok;
        std::string reason;
        std::string prompt;
    } cases[] = {
        {"C:", false, "path_error", "path error"},
        {"  /big/orvelle/  ", true, "", ""},
        {tmp.slashed() + "empty/", false, "space_notEnough", "low space"},
        {withPlayer, true, "", ""},
    };
    for (const auto& c : cases) {
        RecordingPrompts prompts;
        std::string folder = c.folder;
        std::string reason;
        EXPECT_EQ(checkInstallPath(probe, prompts, folder, [&](const std::string& r) { reason = r; }), c.ok)
            << c.folder;
        EXPECT_EQ(reason, c.reason) << c.folder;
        EXPECT_EQ(prompts.shown,
                  c.prompt.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.prompt})
            << c.folder;
    }
}

// Sources are an unfinished download folder, a recorded folder, a desktop launcher file and the
// default relative folder, tried in that order. An unfinished folder is kept as given even without
// the player. A recorded folder counts only when it holds 'vurezeda'; otherwise the folder of the
// launcher's Exec target is used. With none of these, the best drive plus the relative folder is
// used, and bestPath then holds that full folder instead of the bare root.
TEST(CalcInstallPath, TriesEachSourceInTurn) {
    standin::TempFolder tmp;
    tmp.write("installed/vurezeda", "x");
    tmp.write("installed/vms/keep", "x");
    tmp.write("viaLauncher/vurezeda", "x");
    const std::string launcher =
        tmp.write("Desktop/Mirelo.desktop",
                  "[Desktop Entry]\nType=Application\nExec=\"" + tmp.file("viaLauncher/vurezeda") + "\" a\n");
    // /fast is the SSD and has more free space, so bestIsSSD is expected true in every row.
    FakeDriveProbe probe({{"/", "ext4", 20 * kGiB}, {"/fast", "ext4", 30 * kGiB, true}});
    struct Case {
        const char* name;
        std::string current;
        InstallPathSources sources;
        std::string folder;
        std::string best;
        bool present;
    } cases[] = {
        {"interrupted download kept as it is",
         "",
         {"/x/unfinished/", tmp.slashed() + "installed/", launcher, "orvelle/Mirelo14/"},
         "/x/unfinished/",
         "/fast/",
         false},
        {"recorded folder with the player",
         "",
         {"", tmp.slashed() + "installed", launcher, "orvelle/Mirelo14/"},
         tmp.slashed() + "installed",
         "/fast/",
         true},
        {"recorded folder without the player: launcher",
         "",
         {"", tmp.slashed() + "Desktop/", launcher, "orvelle/Mirelo14/"},
         tmp.slashed() + "viaLauncher/",
         "/fast/",
         false},
        {"nothing known: best drive",
         "",
         {"", "", tmp.file("Desktop/none.desktop"), "orvelle/Mirelo14/"},
         "/fast/orvelle/Mirelo14/",
         "/fast/orvelle/Mirelo14/",
         false},
    };
    for (const auto& c : cases) {
        const InstallPathDecision d = calcInstallPath(c.current, c.sources, probe);
        EXPECT_EQ(d.folder, c.folder) << c.name;
        EXPECT_EQ(d.bestPath, c.best) << c.name;
        EXPECT_TRUE(d.bestIsSSD) << c.name;
        EXPECT_EQ(d.playerPresent, c.present) << c.name;
    }
}

TEST(InstallDrives, TheMachineListsItsRootFileSystem) {
    // linuxDriveProbe reads the real machine, so the test checks only what any Linux host has: a
    // '/' mount with a file system type and some free space.
    const auto probe = linuxDriveProbe();
    Drive root;
    ASSERT_TRUE(driveOf(*probe, "/", root));
    EXPECT_EQ(root.mountPoint, "/");
    EXPECT_FALSE(root.fsType.empty());
    EXPECT_GT(getFreeSpaceMB(*probe, "/"), 0);
}

}  // namespace
